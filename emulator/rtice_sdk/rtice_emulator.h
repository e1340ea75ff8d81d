/*
 * The emulated chip SDK's test controls. They are exported by the emulated SDK beside the SDK's
 * own entry points; a test reaches them by looking them up in the module the library loaded.
 *
 * Environment (read when the module loads and by emu_rtice_reset):
 *   KVT_EMU_CHIP_STATE    file that keeps the chip's contents, so that successive programs see
 *                         the same chip; read at load, rewritten after every change
 *   KVT_EMU_CHIP_SERIALS  comma-separated serial numbers setPort accepts (unset or empty: any)
 */
#ifndef KVT_RTICE_EMULATOR_H
#define KVT_RTICE_EMULATOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EMU_RTICE_FLASH_TABLES 7
#define EMU_RTICE_TABLE_SIZE   512
#define EMU_RTICE_TEXT_SIZE    64

/* What the chip keeps. Tests may read and change it in place (then emu_rtice_save to persist). */
typedef struct emu_rtice_chip {
    uint8_t flash[EMU_RTICE_FLASH_TABLES][EMU_RTICE_TABLE_SIZE]; /* 0-5 EDIDs, 6 the name list */
    uint8_t ddc_rx[EMU_RTICE_TABLE_SIZE];
    uint8_t customer_area[32];
    uint8_t raw_timing[40];
    uint8_t default_table;
    uint8_t color_range[256]; /* per selector */
    uint8_t reserved;
    int16_t hdmidprx_gain;
    int16_t uac_gain;
    uint16_t i2sout_mixer;
    uint16_t uacout2_mixer;
    uint32_t edid_mode;
    char usb_iproduct[EMU_RTICE_TEXT_SIZE];
    char uvc_name[EMU_RTICE_TEXT_SIZE];
    char uac_name[EMU_RTICE_TEXT_SIZE];
    char uac_out2_name[EMU_RTICE_TEXT_SIZE];
    char uac_in_name[EMU_RTICE_TEXT_SIZE];
    char customer_version[128]; /* may fill all 128 bytes */
} emu_rtice_chip;

/* Result the emulated entry points give when no port is open (those whose success is non-zero
 * give 0). */
#define EMU_RTICE_ERR_PORT_CLOSED 3
/* setPort's result for a serial number it does not accept. */
#define EMU_RTICE_ERR_NO_DEVICE   4

typedef emu_rtice_chip *(*emu_rtice_chip_state_fn)(void);
typedef void (*emu_rtice_save_fn)(void);
typedef void (*emu_rtice_reset_fn)(void);
typedef void (*emu_rtice_accept_serials_fn)(const char *comma_separated);
typedef void (*emu_rtice_fail_set_port_fn)(int32_t times, int32_t result);
typedef void (*emu_rtice_force_result_fn)(const char *entry, int32_t result, int32_t after_calls);
typedef int32_t (*emu_rtice_journal_fn)(char *buffer, int32_t size);
typedef void (*emu_rtice_clear_journal_fn)(void);
typedef int32_t (*emu_rtice_port_open_fn)(void);
typedef int32_t (*emu_rtice_port_serial_fn)(char *buffer, int32_t size);
typedef void (*emu_rtice_short_flash_reads_fn)(int32_t times, int32_t bytes);

/* The live chip state. */
emu_rtice_chip *emu_rtice_chip_state(void);
/* Writes the chip state to the KVT_EMU_CHIP_STATE file, if one is named. */
void emu_rtice_save(void);
/* Factory chip (also written to the state file), no faults (short reads included), empty journal, serial numbers
 * accepted as KVT_EMU_CHIP_SERIALS says. An open port stays open. */
void emu_rtice_reset(void);
/* Serial numbers setPort accepts from now on; null or empty accepts any. */
void emu_rtice_accept_serials(const char *comma_separated);
/* The next `times` setPort calls return `result` and select nothing. */
void emu_rtice_fail_set_port(int32_t times, int32_t result);
/* After `after_calls` more calls that act normally, every call of the named entry point returns
 * `result` and does nothing else. A null entry clears every forced result. */
void emu_rtice_force_result(const char *entry, int32_t result, int32_t after_calls);
/* Every entry point call so far, one "name(arguments)" line each; bounded copy into the buffer,
 * returns the journal's whole length. */
int32_t emu_rtice_journal(char *buffer, int32_t size);
void emu_rtice_clear_journal(void);
/* 1 while a port is open. */
int32_t emu_rtice_port_open(void);
/* The serial number the open port was selected for (empty while no port is open); bounded copy
 * into the buffer, returns the text's whole length. */
int32_t emu_rtice_port_serial(char *buffer, int32_t size);
/* The next `times` flash table reads succeed but deliver only their first `bytes` bytes, leaving
 * the rest of the caller's buffer as it was (a read cut short on the wire). */
void emu_rtice_short_flash_reads(int32_t times, int32_t bytes);

#ifdef __cplusplus
}
#endif

#endif /* KVT_RTICE_EMULATOR_H */
