/*
 * kvt_comm: find, open and control the maker's USB video products.
 *
 * The whole public interface of the library: records, constants, status codes and functions.
 * Valid C99 and C++. Every operation runs synchronously on the caller's thread; process-wide
 * state is unprotected, so hosts serialise their calls into the library.
 */
#ifndef KVT_COMM_H
#define KVT_COMM_H

#include <stddef.h>
#include <stdint.h>

/* KVT_STATIC: the library's objects are linked straight into the program (the white-box tests). */
#if defined(KVT_STATIC)
#  define KVT_API
#elif defined(_WIN32)
#  if defined(KVT_BUILDING_LIBRARY)
#    define KVT_API __declspec(dllexport)
#  else
#    define KVT_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define KVT_API __attribute__((visibility("default")))
#else
#  define KVT_API
#endif

/* printf-style argument checking for the logger, where the compiler offers it. */
#if defined(__GNUC__)
#  if defined(__MINGW32__)
#    define KVT_PRINTF_LIKE(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#  else
#    define KVT_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#  endif
#else
#  define KVT_PRINTF_LIKE(fmt, args)
#endif

/* Compile-time checks of the public record layouts, usable from C99 as well as C++. */
#if defined(__cplusplus)
#  define KVT_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define KVT_LAYOUT_CHECK(cond, name) _Static_assert(cond, #name)
#else
#  define KVT_LAYOUT_CHECK(cond, name) typedef char kvt_layout_check_##name[(cond) ? 1 : -1]
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * Status codes. 0 is success; every failure is one of these negative values.
 * ------------------------------------------------------------------------------------------- */
typedef int32_t kvt_status;

#define KVT_OK                  0
#define KVT_ERR_INVALID_PARAM  (-1)
#define KVT_ERR_NO_MEMORY      (-2)
#define KVT_ERR_NOT_FOUND      (-3)
#define KVT_ERR_TIMEOUT        (-4)
#define KVT_ERR_BAD_RESPONSE   (-5)
#define KVT_ERR_NO_FREE_SLOT   (-6)
#define KVT_ERR_VERSION        (-7)
#define KVT_ERR_NOT_READY      (-8)
#define KVT_ERR_USB_IO         (-100)
#define KVT_ERR_USB_OPEN       (-101)
#define KVT_ERR_USB_CLAIM      (-102)
#define KVT_ERR_NETWORK        (-200)
#define KVT_ERR_CHIP_SDK       (-300)

/* ---------------------------------------------------------------------------------------------
 * Library frame: version, logging, memory, strings, time, checksums.
 * ------------------------------------------------------------------------------------------- */
#define KVT_VERSION_MAJOR   1
#define KVT_VERSION_MINOR   0
#define KVT_VERSION_PATCH   0
#define KVT_VERSION_STRING  "1.0.0"

#define KVT_LOG_ERROR    1
#define KVT_LOG_WARN     2
#define KVT_LOG_INFO     3
#define KVT_LOG_DEBUG    4
#define KVT_LOG_VERBOSE  5

KVT_API const char *kvt_comm_get_version_string(void);
KVT_API void kvt_comm_get_version(int32_t *major, int32_t *minor, int32_t *patch);

KVT_API void kvt_utils_init(void);
KVT_API void kvt_utils_cleanup(void);

KVT_API void kvt_set_log_level(int32_t level);
KVT_API int32_t kvt_get_log_level(void);
/* Writes "[mark/tag] message\n" to standard output when level <= the log level.
 * A null tag means "KVT"; a null format writes nothing. */
KVT_API void kvt_log(int32_t level, const char *tag, const char *format, ...) KVT_PRINTF_LIKE(3, 4);

/* Memory from these comes from the library's heap: release it with kvt_free only. */
KVT_API void *kvt_malloc(size_t size);
KVT_API void *kvt_calloc(size_t count, size_t size);
KVT_API void *kvt_realloc(void *ptr, size_t size);
KVT_API void kvt_free(void *ptr);

/* Copies at most size - 1 characters, zero-fills the rest and always terminates. */
KVT_API char *kvt_strncpy(char *dst, const char *src, size_t size);
KVT_API char *kvt_strdup(const char *src);

/* Wall-clock milliseconds since 1 January 1601 00:00 UTC (not monotonic). */
KVT_API uint64_t kvt_get_time_ms(void);
KVT_API void kvt_sleep_ms(uint32_t ms);

/* CRC-16, polynomial 0x1021, no reflection, no final XOR (init 0xFFFF: CRC-16/IBM-3740). */
KVT_API uint16_t kvt_crc16(const uint8_t *data, int32_t len, uint16_t init);
/* Reflected CRC-32 (0xEDB88320); the result is complemented. Chain with init = ~previous. */
KVT_API uint32_t kvt_crc32(const uint8_t *data, int32_t len, uint32_t init);

/* ---------------------------------------------------------------------------------------------
 * Device information record: one attached USB device, 674 bytes, fixed layout.
 * ------------------------------------------------------------------------------------------- */
typedef struct kvt_device_info {
    char     name[256];          /* product string, or "%04X:%04X" of the IDs when it is empty */
    char     serial_number[64];
    char     usb_serial[64];     /* same text as serial_number; preferred when not empty */
    char     manufacturer[128];
    char     product[128];
    uint8_t  reserved1[26];
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t  bus_number;         /* 0 when the scanner does not know it */
    uint8_t  device_address;     /* 0 when the scanner does not know it */
    uint8_t  reserved2[2];
} kvt_device_info;

KVT_LAYOUT_CHECK(sizeof(kvt_device_info) == 674, device_info_size);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, name) == 0, device_info_name);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, serial_number) == 256, device_info_serial_number);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, usb_serial) == 320, device_info_usb_serial);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, manufacturer) == 384, device_info_manufacturer);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, product) == 512, device_info_product);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, reserved1) == 640, device_info_reserved1);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, vendor_id) == 666, device_info_vendor_id);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, product_id) == 668, device_info_product_id);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, bus_number) == 670, device_info_bus_number);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, device_address) == 671, device_info_device_address);
KVT_LAYOUT_CHECK(offsetof(kvt_device_info, reserved2) == 672, device_info_reserved2);

/* Opaque handles, defined by the modules that create them. */
typedef struct kvt_usb_device kvt_usb_device;
typedef struct kvt_model_handle kvt_model_handle;

/* ---------------------------------------------------------------------------------------------
 * HID enumeration
 * ------------------------------------------------------------------------------------------- */

/* Marks the module initialised; never fails. Scanning works without it (and sets it). */
KVT_API kvt_status kvt_hid_scan_init(void);
KVT_API void kvt_hid_scan_cleanup(void);
/* Lists the present HID interfaces, one record per interface, in the platform's order.
 * vendor_id / product_id 0 match any. *count: capacity in (at least 1), records written out.
 * bus_number and device_address: the position of the interface's USB device where the platform
 * tells it (Linux), else 0. */
KVT_API kvt_status kvt_hid_scan_devices(uint16_t vendor_id, uint16_t product_id,
                                        kvt_device_info *infos, int32_t *count);

/* ---------------------------------------------------------------------------------------------
 * USB bulk transport
 * ------------------------------------------------------------------------------------------- */

/* The only device IDs the transport opens (the record's own IDs are not consulted). */
#define KVT_USB_VID                 0x0483
#define KVT_USB_PID                 0x5750
#define KVT_USB_EP_OUT              0x01
#define KVT_USB_EP_IN               0x81
#define KVT_USB_DEFAULT_TIMEOUT_MS  1000

/* States of a kvt_usb_device: a handed-out object is open until kvt_usb_phy_cleanup closes it. */
#define KVT_USB_STATE_CLOSED  0
#define KVT_USB_STATE_OPEN    2

/* Starts libusb once (scan and create do it themselves). */
KVT_API kvt_status kvt_usb_phy_init(void);
/* Stops libusb and then waits 500 ms; returns at once when it is not started. Devices still
 * open are closed first: their calls then return KVT_ERR_NOT_READY and destroy only frees them. */
KVT_API void kvt_usb_phy_cleanup(void);
/* Lists every USB device libusb sees, any vendor, with bus position and strings. */
KVT_API kvt_status kvt_usb_device_scan(kvt_device_info *infos, int32_t *count);
/* Opens one of the maker's devices and claims interface 0: the device at the record's bus
 * position, else the one with its serial number (UTF-8); a record naming neither takes any
 * device. Between several, the one with the record's product string wins. A record naming a
 * device that is not there gets KVT_ERR_USB_OPEN, never another device. */
KVT_API kvt_status kvt_usb_device_create(const kvt_device_info *info, kvt_usb_device **out);
KVT_API void kvt_usb_device_destroy(kvt_usb_device *dev);
/* KVT_USB_STATE_OPEN, or KVT_USB_STATE_CLOSED for null. */
KVT_API int32_t kvt_usb_device_get_state(const kvt_usb_device *dev);
/* Bulk transfers on KVT_USB_EP_OUT / KVT_USB_EP_IN; timeout_ms <= 0 means
 * KVT_USB_DEFAULT_TIMEOUT_MS. receive: *len is the capacity in, the bytes received out
 * (written only on success). */
KVT_API kvt_status kvt_usb_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len,
                                       int32_t timeout_ms);
KVT_API kvt_status kvt_usb_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len,
                                          int32_t timeout_ms);
/* Copies the record the device was created from. */
KVT_API kvt_status kvt_usb_device_get_info(const kvt_usb_device *dev, kvt_device_info *out);

/* ---------------------------------------------------------------------------------------------
 * Command frame protocol
 * ------------------------------------------------------------------------------------------- */
#define KVT_FRAME_SIZE      576
/* The first four response bytes as a little-endian number; on the wire F5 A5 6C 5F. */
#define KVT_RESPONSE_MAGIC  0x5F6CA5F5u

#define KVT_CMD_QUERY_DEV_INFO       0x14
#define KVT_CMD_GET_VERSION_INFO     0x16
#define KVT_CMD_SET_DEVICE_NAME      0x19
#define KVT_CMD_GET_DEVICE_NAME      0x1A
#define KVT_CMD_GET_CODEC_VOLUME     0xD0
#define KVT_CMD_SET_CODEC_VOLUME     0xD1
#define KVT_CMD_SET_CODEC_MUTE       0xD2
#define KVT_CMD_SET_CODEC_MIXER      0xD3
#define KVT_CMD_FACTORY_RESET_CODEC  0xD4

/* The parsed device-information response, 83 bytes; bytes the parser does not write are 0. */
typedef struct kvt_version_info {
    char    version[5][16];  /* "V%d.%d..." texts of the five firmware versions */
    uint8_t extra[2];        /* response bytes 10 and 11, unchanged */
    uint8_t controllable;    /* 1 when the device accepts control, 0 when its lock is set */
} kvt_version_info;

KVT_LAYOUT_CHECK(sizeof(kvt_version_info) == 83, version_info_size);
KVT_LAYOUT_CHECK(offsetof(kvt_version_info, version) == 0, version_info_version);
KVT_LAYOUT_CHECK(offsetof(kvt_version_info, extra) == 80, version_info_extra);
KVT_LAYOUT_CHECK(offsetof(kvt_version_info, controllable) == 82, version_info_controllable);

/* Packers: frame is at least KVT_FRAME_SIZE bytes (payload_len + 24 when that is larger);
 * *frame_len receives the number of bytes to send. */
KVT_API kvt_status kvt_usb_pack_query_dev_info(uint8_t *frame, uint32_t *frame_len);
/* Carries the first min(strlen(name), 24) bytes of name in a 24-byte zero-filled field. */
KVT_API kvt_status kvt_usb_pack_set_device_name(const char *name, uint8_t *frame, uint32_t *frame_len);
KVT_API kvt_status kvt_usb_pack_get_device_name(uint8_t *frame, uint32_t *frame_len);
/* payload may be null; then payload_len bytes of the frame are counted but not written.
 * payload_len above 65511 (a frame length beyond the 16-bit length field) is refused. */
KVT_API kvt_status kvt_usb_pack_cmd_packet(uint8_t command, const uint8_t *payload,
                                           uint16_t payload_len, uint8_t *frame,
                                           uint32_t *frame_len);

/* Parsers: KVT_ERR_INVALID_PARAM for null pointers, a bad size or a wrong magic number,
 * KVT_ERR_BAD_RESPONSE for a response too short for its fields (28 bytes for the device
 * information, 11 for the name); the output is untouched on failure. */
KVT_API kvt_status kvt_usb_parse_dev_info_response(const uint8_t *response, size_t response_len,
                                                   kvt_version_info *info);
/* Writes the name with trailing spaces and NULs removed, always NUL-terminated. */
KVT_API kvt_status kvt_usb_parse_get_device_name_response(const uint8_t *response,
                                                          size_t response_len, char *name,
                                                          int32_t name_size);

/* ---------------------------------------------------------------------------------------------
 * Short USB packet codec
 * ------------------------------------------------------------------------------------------- */
/* The 6-byte header of a short packet (sync 0xAA, command, payload length, payload checksum,
 * reserved 0); the payload follows it, with no trailer. */
typedef struct kvt_usb_packet_header {
    uint8_t  sync;
    uint8_t  command;
    uint16_t length;
    uint8_t  checksum;  /* two's complement of the 8-bit payload sum; 0 without payload */
    uint8_t  reserved;
} kvt_usb_packet_header;

KVT_LAYOUT_CHECK(sizeof(kvt_usb_packet_header) == 6, usb_packet_header_size);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, command) == 1, usb_packet_header_command);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, length) == 2, usb_packet_header_length);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, checksum) == 4, usb_packet_header_checksum);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, reserved) == 5, usb_packet_header_reserved);

/* (256 - sum of the bytes mod 256) mod 256; 0 for no bytes or null data. */
KVT_API uint8_t kvt_usb_calc_checksum(const uint8_t *data, size_t len);
/* Returns the packet length payload_len + 6, or -1 (KVT_ERR_INVALID_PARAM). */
KVT_API int32_t kvt_usb_pack_packet(uint8_t command, const uint8_t *payload, uint16_t payload_len,
                                    uint8_t *out, size_t out_size);
/* Returns the payload length, or -1. header is filled before the packet is examined. The
 * checksum is not verified. */
KVT_API int32_t kvt_usb_unpack_packet(const uint8_t *data, size_t data_len,
                                      kvt_usb_packet_header *header, uint8_t *payload,
                                      size_t payload_size);
/* 0 when data is exactly one packet with a correct checksum, else -1. */
KVT_API int32_t kvt_usb_verify_packet(const uint8_t *data, size_t data_len);

/* ---------------------------------------------------------------------------------------------
 * Device access layer
 * ------------------------------------------------------------------------------------------- */
/* The maker's devices found through HID enumeration, opened through the USB transport, and the
 * three device-level commands. Handles are kvt_usb_device objects. */
#define KVT_DEVICE_TIMEOUT_MS  2000  /* send and receive time-out of every command exchange */
#define KVT_DEVICE_NAME_MAX    24    /* longest user-visible name a device accepts */

KVT_API kvt_status kvt_device_init(void);
KVT_API void kvt_device_cleanup(void);
KVT_API kvt_status kvt_device_scan_usb(kvt_device_info *infos, int32_t *count);
KVT_API kvt_status kvt_device_open_usb(const kvt_device_info *info, kvt_usb_device **out);
KVT_API void kvt_device_close(kvt_usb_device *dev);
KVT_API int32_t kvt_device_get_state(kvt_usb_device *dev);
KVT_API kvt_status kvt_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len,
                                   int32_t timeout_ms);
KVT_API kvt_status kvt_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len,
                                      int32_t timeout_ms);
/* Copies the text of the last failure (never cleared by a success). */
KVT_API void kvt_device_get_last_error(char *buf, int32_t buf_size);
KVT_API kvt_status kvt_device_get_info(kvt_usb_device *dev, kvt_version_info *info);
KVT_API kvt_status kvt_device_get_name(kvt_usb_device *dev, char *buf, int32_t buf_size);
KVT_API kvt_status kvt_device_get_product_name(kvt_usb_device *dev, char *buf, int32_t buf_size);
/* A device that does not answer the change still counts as renamed (KVT_OK). */
KVT_API kvt_status kvt_device_set_name(kvt_usb_device *dev, const char *name);
/* 1 when the device answers the information query and has no control lock, else 0. */
KVT_API int32_t kvt_device_is_controllable(kvt_usb_device *dev);

/* ---------------------------------------------------------------------------------------------
 * Model catalogue and detection
 * ------------------------------------------------------------------------------------------- */
/* Model number: 0 unknown, 1 to 10 the catalogue's models (see kvt_model_get_type_name). */
typedef int32_t kvt_model_type;

/* The model whose key (matched case-insensitively among the first 127 characters) occurs in the
 * USB product string; 0 for null, empty or unrecognised text. */
KVT_API kvt_model_type kvt_model_detect_type(const char *product);
/* Copies the display name of type, or "Unknown" outside 0..10, truncating to buf_size - 1. */
KVT_API kvt_status kvt_model_get_type_name(kvt_model_type type, char *buf, int32_t buf_size);

/* ---------------------------------------------------------------------------------------------
 * Model registry and handles
 * ------------------------------------------------------------------------------------------- */
/* One recognised device of a scan; arrays of it are stepped through by 744 bytes. */
typedef struct kvt_model_entry {
    kvt_device_info info;          /* the record exactly as the device scan reported it */
    uint8_t         reserved[2];
    kvt_model_type  model_type;    /* 1 to 10; a scan never stores 0 */
    char            product_name[64];
} kvt_model_entry;

KVT_LAYOUT_CHECK(sizeof(kvt_model_entry) == 744, model_entry_size);
KVT_LAYOUT_CHECK(offsetof(kvt_model_entry, info) == 0, model_entry_info);
KVT_LAYOUT_CHECK(offsetof(kvt_model_entry, model_type) == 676, model_entry_model_type);
KVT_LAYOUT_CHECK(offsetof(kvt_model_entry, product_name) == 680, model_entry_product_name);

typedef struct kvt_model_param_info {
    char     name[64];             /* "Param_<index>" */
    uint32_t index;
    uint32_t attributes[4];        /* 0, 0, 0xFFFFFFFF, 0 */
} kvt_model_param_info;

KVT_LAYOUT_CHECK(sizeof(kvt_model_param_info) == 84, model_param_info_size);
KVT_LAYOUT_CHECK(offsetof(kvt_model_param_info, index) == 64, model_param_info_index);
KVT_LAYOUT_CHECK(offsetof(kvt_model_param_info, attributes) == 68, model_param_info_attributes);

#define KVT_MODEL_TABLE_SIZE     32   /* most devices a scan keeps */
#define KVT_MODEL_PARAM_COUNT    256  /* parameter words of a handle with a device */
#define KVT_MODEL_PAYLOAD_MAX    552  /* largest payload that fits one command frame */

KVT_API kvt_status kvt_model_init(void);
KVT_API void kvt_model_cleanup(void);
KVT_API kvt_status kvt_model_scan_devices(kvt_model_entry *entries, int32_t *count);
/* The handle closes the device it opened when it is destroyed. */
KVT_API kvt_status kvt_model_open_by_sn(const char *serial, kvt_model_handle **handle);
/* Wraps a device the caller opened; the caller closes it after destroying the handle. */
KVT_API kvt_status kvt_model_create(kvt_usb_device *device, kvt_model_handle **handle);
/* A handle carrying nothing but a serial number: no device, no parameters. */
KVT_API kvt_status kvt_model_create_sn_handle(const char *serial, kvt_model_handle **handle);
KVT_API void kvt_model_destroy(kvt_model_handle *handle);
KVT_API kvt_status kvt_model_get_name(const kvt_model_handle *handle, char *buf, int32_t buf_size);
KVT_API kvt_status kvt_model_get_sn(const kvt_model_handle *handle, char *buf, int32_t buf_size);
KVT_API kvt_status kvt_model_get_param(const kvt_model_handle *handle, uint32_t index,
                                       uint32_t *value);
KVT_API kvt_status kvt_model_set_param(kvt_model_handle *handle, uint32_t index, uint32_t value);
KVT_API kvt_status kvt_model_get_param_info(const kvt_model_handle *handle, uint32_t index,
                                            kvt_model_param_info *info);
KVT_API kvt_status kvt_model_refresh(kvt_model_handle *handle);
KVT_API kvt_status kvt_model_save(kvt_model_handle *handle);
/* Sends one command frame and reads the raw response (up to KVT_FRAME_SIZE bytes) into response;
 * *response_len receives the byte count. payload_len is at most KVT_MODEL_PAYLOAD_MAX, and 0 when
 * payload is null. */
KVT_API kvt_status kvt_model_send_usb_cmd(kvt_model_handle *handle, uint8_t command,
                                          const uint8_t *payload, uint16_t payload_len,
                                          uint8_t *response, int32_t *response_len,
                                          uint32_t timeout_ms);

/* ---------------------------------------------------------------------------------------------
 * Library lifecycle
 * ------------------------------------------------------------------------------------------- */
/* Brings up the device access layer and the model layer; idempotent. */
KVT_API kvt_status kvt_comm_init(void);
/* Takes them down again; open devices and handles stay usable by their owners. */
KVT_API void kvt_comm_cleanup(void);

/* ---------------------------------------------------------------------------------------------
 * Capture model: codec and firmware commands
 * ------------------------------------------------------------------------------------------- */
#define KVT_CODEC_TIMEOUT_MS         2000
#define KVT_CODEC_CHANNEL_HEADPHONE  1
#define KVT_CODEC_CHANNEL_LINE       2
#define KVT_CODEC_CHANNEL_MIC        3

/* Codec state as values. Levels count 1.5 dB steps from 0 dB (step 0 = level 8 = +12.0 dB). */
typedef struct kvt_tp7704_codec_volume {
    int32_t hp_level;
    float   hp_db;
    int32_t hp_mute;
    int32_t line_level;
    float   line_db;
    int32_t line_mute;
    int32_t mic_gain;              /* microphone gain index */
    float   mic_db;                /* always 0.0 */
    int32_t mic_mute;
    uint8_t mixer;                 /* codec mixer byte as received: bit i set = input i off */
    uint8_t reserved[3];
} kvt_tp7704_codec_volume;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_codec_volume) == 40, codec_volume_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, line_level) == 12, codec_volume_line_level);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, mic_gain) == 24, codec_volume_mic_gain);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, mic_mute) == 32, codec_volume_mic_mute);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, mixer) == 36, codec_volume_mixer);

/* Codec state with display texts. */
typedef struct kvt_tp7704_codec_parsed {
    int32_t hp_level;
    float   hp_db;
    char    hp_db_text[16];        /* "%.1fdB" */
    uint8_t hp_mute;
    uint8_t reserved[3];
    int32_t line_level;
    float   line_db;
    char    line_db_text[16];
    uint8_t line_mute;
    uint8_t mic_gain;
    char    mic_gain_text[16];
    uint8_t mic_mute;
    uint8_t mixer_on[5];           /* 1 = mixer input on */
} kvt_tp7704_codec_parsed;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_codec_parsed) == 76, codec_parsed_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, hp_db_text) == 8, codec_parsed_hp_db_text);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, hp_mute) == 24, codec_parsed_hp_mute);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, line_level) == 28, codec_parsed_line_level);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, line_db_text) == 36, codec_parsed_line_db_text);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, line_mute) == 52, codec_parsed_line_mute);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, mic_gain) == 53, codec_parsed_mic_gain);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, mic_gain_text) == 54, codec_parsed_mic_gain_text);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, mic_mute) == 70, codec_parsed_mic_mute);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_parsed, mixer_on) == 71, codec_parsed_mixer_on);

KVT_API kvt_status kvt_tp7704_get_codec_volume(kvt_model_handle *handle,
                                               kvt_tp7704_codec_volume *volume);
KVT_API kvt_status kvt_tp7704_set_codec_volume(kvt_model_handle *handle, uint8_t channel,
                                               uint8_t value);
KVT_API kvt_status kvt_tp7704_set_codec_mute(kvt_model_handle *handle, uint8_t channel,
                                             uint8_t mute);
/* mask selects the mixer bits to change, value gives their new state (set bit = input off). */
KVT_API kvt_status kvt_tp7704_set_codec_mixer(kvt_model_handle *handle, uint8_t mask,
                                              uint8_t value);
KVT_API kvt_status kvt_tp7704_factory_reset_codec(kvt_model_handle *handle);
KVT_API kvt_status kvt_tp7704_get_version_info(kvt_model_handle *handle, kvt_version_info *info);
/* A level that is not a number is refused (KVT_ERR_INVALID_PARAM) without any exchange. */
KVT_API kvt_status kvt_tp7704_set_hp_volume_db(kvt_model_handle *handle, float db);
KVT_API kvt_status kvt_tp7704_set_line_volume_db(kvt_model_handle *handle, float db);
#define KVT_TP7704_MIC_GAIN_COUNT 8  /* microphone gain indexes, from 0 */
/* Gain index 0 to 7; 8 or more is refused without any exchange. */
KVT_API kvt_status kvt_tp7704_set_mic_volume(kvt_model_handle *handle, uint8_t gain_index);
KVT_API kvt_status kvt_tp7704_get_codec_parsed(kvt_model_handle *handle,
                                               kvt_tp7704_codec_parsed *parsed);

/* ---------------------------------------------------------------------------------------------
 * Capture model: chip SDK loader, connections and feature calls
 * ------------------------------------------------------------------------------------------- */

/* The capture chip is driven through the chip vendor's SDK, loaded at run time by the first open
 * (RTICE_SDK_x64.dll on Windows, libRTICE_SDK_x64.so on Linux; looked for beside this library,
 * then beside the program, then through the system's search) and never unloaded. The SDK has a
 * single port: the feature calls act on the port the last open selected, and test their model
 * handle only for null (a handle from kvt_model_create_sn_handle serves).
 * Before the SDK is loaded every feature call returns KVT_ERR_NOT_READY; a failure the SDK
 * reports, or an entry point the loaded SDK lacks, gives KVT_ERR_CHIP_SDK. */

/* Opens the chip port for a serial number (trailing blanks and control characters removed, at
 * most 63 characters) and registers it; when the port is open for that serial number already,
 * the open does nothing, otherwise it selects and opens the port for it again. */
KVT_API kvt_status kvt_tp7704_rtice_open(kvt_model_handle *handle);
KVT_API kvt_status kvt_tp7704_rtice_open_by_sn(const char *serial);
/* Unregisters the handle's serial number and closes the SDK's port. */
KVT_API void kvt_tp7704_rtice_close(kvt_model_handle *handle);
/* 1 when the SDK's port is open for the handle's serial number, exactly as the handle holds it,
 * else 0. */
KVT_API int32_t kvt_tp7704_rtice_is_open(kvt_model_handle *handle);

/* Texts: on success the buffer's last byte (size - 1) is always NUL. */
KVT_API kvt_status kvt_tp7704_rtice_get_customer_version(kvt_model_handle *handle, char *text, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_usb_iproduct(kvt_model_handle *handle, char *text, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_uvc_name(kvt_model_handle *handle, char *text, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_uac_name(kvt_model_handle *handle, char *text, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_uac_out2_name(kvt_model_handle *handle, char *text, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_uac_in_name(kvt_model_handle *handle, char *text, int32_t size);

/* The timing of the HDMI input, unpacked from the chip's packed form (the record is defined with
 * the video formatting below). */
struct kvt_tp7704_timing_info;
KVT_API kvt_status kvt_tp7704_rtice_get_hdmirx_timing(kvt_model_handle *handle,
                                                      struct kvt_tp7704_timing_info *timing);

/* Audio gains, accepted from KVT_TP7704_GAIN_MIN to KVT_TP7704_GAIN_MAX when set. */
#define KVT_TP7704_GAIN_MIN (-72)
#define KVT_TP7704_GAIN_MAX 30
KVT_API kvt_status kvt_tp7704_rtice_get_hdmidprx_gain(kvt_model_handle *handle, int16_t *gain);
KVT_API kvt_status kvt_tp7704_rtice_set_hdmidprx_gain(kvt_model_handle *handle, int16_t gain);
KVT_API kvt_status kvt_tp7704_rtice_get_uac_gain(kvt_model_handle *handle, int16_t *gain);
KVT_API kvt_status kvt_tp7704_rtice_set_uac_gain(kvt_model_handle *handle, int16_t gain);

/* Audio mixer source masks. */
KVT_API kvt_status kvt_tp7704_rtice_get_i2sout_mixer_src(kvt_model_handle *handle, uint16_t *mask);
KVT_API kvt_status kvt_tp7704_rtice_set_i2sout_mixer_src(kvt_model_handle *handle, uint16_t mask);
KVT_API kvt_status kvt_tp7704_rtice_get_uacout2_mixer_src(kvt_model_handle *handle, uint16_t *mask);
KVT_API kvt_status kvt_tp7704_rtice_set_uacout2_mixer_src(kvt_model_handle *handle, uint16_t mask);

/* The chip's EDID mode and colour range (the setter sets both selectors, 0 and 1). */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_mode(kvt_model_handle *handle, uint32_t *mode);
KVT_API kvt_status kvt_tp7704_rtice_set_edid_mode(kvt_model_handle *handle, uint32_t mode);
KVT_API kvt_status kvt_tp7704_rtice_get_color_range(kvt_model_handle *handle, uint8_t selector, uint8_t *range);
KVT_API kvt_status kvt_tp7704_rtice_set_color_range(kvt_model_handle *handle, uint8_t range);

/* EDIDs: reads need a buffer of at least 512 bytes and always transfer 512; writes take 128,
 * 256, 384 or 512 bytes. Flash tables 0 to 5 hold EDIDs. */
#define KVT_TP7704_EDID_READ_SIZE 512
KVT_API kvt_status kvt_tp7704_rtice_get_edid_ddc_rx(kvt_model_handle *handle, uint8_t *edid, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_set_edid_ddc_rx(kvt_model_handle *handle, const uint8_t *edid, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_edid_flash_table(kvt_model_handle *handle, uint8_t table,
                                                         uint8_t *edid, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_set_edid_flash_table(kvt_model_handle *handle, uint8_t table,
                                                         const uint8_t *edid, int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_get_edid_flash_default(kvt_model_handle *handle, uint8_t *table);
KVT_API kvt_status kvt_tp7704_rtice_set_edid_flash_default(kvt_model_handle *handle, uint8_t table);

/* The 32-byte customer proprietary flash area, raw (it holds the configuration block below). */
#define KVT_TP7704_CUSTOMER_AREA_SIZE 32
KVT_API kvt_status kvt_tp7704_rtice_get_customer_proprietary(kvt_model_handle *handle, uint8_t *area,
                                                             int32_t size);
KVT_API kvt_status kvt_tp7704_rtice_set_customer_proprietary(kvt_model_handle *handle, const uint8_t *area,
                                                             int32_t size);

/* Returns the chip to its factory defaults. */
KVT_API kvt_status kvt_tp7704_rtice_restore_to_default(kvt_model_handle *handle);

/* ---------------------------------------------------------------------------------------------
 * Capture model: EDID flash slots, configuration data and full restore
 * ------------------------------------------------------------------------------------------- */

/* EDID name list: six fields of 32 bytes, field i naming EDID slot i; as read each holds at most
 * 31 characters and a NUL. An empty field marks a free slot. */
#define KVT_TP7704_EDID_SLOT_COUNT     6
#define KVT_TP7704_EDID_NAME_SIZE      32
#define KVT_TP7704_EDID_NAME_LIST_SIZE (KVT_TP7704_EDID_SLOT_COUNT * KVT_TP7704_EDID_NAME_SIZE)
/* Slot argument of an import that asks for the first free slot among 1 to 5. */
#define KVT_TP7704_EDID_SLOT_AUTO      255

/* A name list whose block fails its checksum on two reads in a row reads as six empty names; one
 * without the start byte gives KVT_ERR_BAD_RESPONSE. */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_flash_name_list(kvt_model_handle *handle, char *names);
KVT_API kvt_status kvt_tp7704_rtice_set_edid_flash_name_list(kvt_model_handle *handle, const char *names);
/* Writes an EDID (128, 256, 384 or 512 bytes) into a slot and names it (name: null or at most 31
 * characters); the other slots' names and every other byte of the name list stay as read. KVT_ERR_NO_FREE_SLOT when slot is KVT_TP7704_EDID_SLOT_AUTO and slots 1 to 5 are
 * all named. chosen_slot may be null. */
KVT_API kvt_status kvt_tp7704_rtice_import_edid_flash(kvt_model_handle *handle, uint8_t slot, const char *name,
                                                      const uint8_t *edid, uint32_t edid_size,
                                                      uint8_t *chosen_slot);
/* Reads a slot's 512 bytes into buffer (size at least 512); edid_length (may be null) receives
 * the EDID's size from its extension count, at most 512. */
KVT_API kvt_status kvt_tp7704_rtice_export_edid_flash(kvt_model_handle *handle, uint8_t slot, uint8_t *buffer,
                                                      int32_t size, uint32_t *edid_length);

/* Configuration data: up to 27 bytes kept in a checked block in the customer proprietary area.
 * A read returns min(size, 27) bytes of the block's data field (zero-padded) and its version;
 * data_length and version may be null. A block without the start byte or with a wrong checksum
 * gives KVT_ERR_BAD_RESPONSE. */
#define KVT_TP7704_CONFIG_DATA_MAX 27
KVT_API kvt_status kvt_tp7704_rtice_get_config_data(kvt_model_handle *handle, uint8_t *data, int32_t size,
                                                    uint32_t *data_length, uint16_t *version);
KVT_API kvt_status kvt_tp7704_rtice_set_config_data(kvt_model_handle *handle, const uint8_t *data,
                                                    int32_t length);

/* Full restore of the capture model, in this order: the chip's defaults, the codec reset over
 * the handle's USB connection (kvt_tp7704_factory_reset_codec), then the factory configuration
 * data (0, 0). Stops at the first step that fails and returns its status; nothing is undone. */
KVT_API kvt_status kvt_tp7704_full_restore(kvt_model_handle *handle);

/* ---------------------------------------------------------------------------------------------
 * Capture model: audio value conversions
 * ------------------------------------------------------------------------------------------- */
/* Codec volume steps: step 0 is +12.0 dB, each further step 1.5 dB lower. */
KVT_API float kvt_tp7704_codec_raw_to_db(uint8_t step);
/* Nearest step (halves upward), saturating at 0 and 255; not-a-number gives 0. */
KVT_API uint8_t kvt_tp7704_codec_db_to_raw(float db);
/* Microphone gain label for index 0..7 ("Bypass", "+20dB", ...); "Unknown" otherwise. */
KVT_API const char *kvt_tp7704_mic_volume_str(uint8_t index);
#define KVT_TP7704_MIXER_INPUT_COUNT  5  /* codec mixer inputs, from bit 0 */
#define KVT_TP7704_MIXER_SOURCE_COUNT 4  /* named chip mixer sources, from bit 0 */
/* Codec mixer byte: bits 0..4 are inputs 0..4, a set bit means the input is off.
 * flags: five bytes, 1 for on; null flags are ignored. */
KVT_API void kvt_tp7704_mixer_parse(uint8_t mixer, uint8_t *flags);
/* Change pair for all five inputs: mask 0x1F, value with the bits of the inputs that are off. */
KVT_API void kvt_tp7704_mixer_build(const uint8_t *flags, uint8_t *mask, uint8_t *value);
/* Change pair for the given bit(s): mask = bit, value = 0 when on, bit when off. */
KVT_API void kvt_tp7704_mixer_build_single(uint8_t bit, uint8_t on, uint8_t *mask, uint8_t *value);
/* Joins the names of the set source bits (0x0001 "ADC", 0x0002 "I2S IN", 0x0004 "SPDIF",
 * 0x0008 "UAC") with ", "; returns the whole text's length (>= buf_size when it was cut). */
KVT_API int32_t kvt_tp7704_mixer_src_to_str(uint16_t mask, char *buf, int32_t buf_size);
/* 1 when mask and sources share a bit, else 0. */
KVT_API int32_t kvt_tp7704_mixer_src_has(uint16_t mask, uint16_t sources);

/* ---------------------------------------------------------------------------------------------
 * Capture model: video and version formatting
 * ------------------------------------------------------------------------------------------- */
/* The capture chip's input timing record, 48 bytes, little-endian. The aux_N members are timing
 * values at offset N that the chip reports and the library carries without interpreting. */
typedef struct kvt_tp7704_timing_info {
    uint8_t  interlaced;    /* non-zero: interlaced scan */
    uint8_t  aux_1;
    uint8_t  aux_2;
    uint8_t  aux_3;
    uint8_t  vrr_type;
    uint8_t  reserved_5;
    uint16_t aux_6;
    uint16_t aux_8;
    uint16_t v_active;      /* picture height in lines */
    uint16_t h_active;      /* picture width in pixels */
    uint16_t aux_14;
    uint16_t aux_16;
    uint16_t refresh;       /* frame rate in hundredths of a hertz */
    uint16_t aux_20;
    uint8_t  hdr_type;
    uint8_t  reserved_23;
    uint16_t aux_24;
    uint16_t aux_26;
    uint8_t  port_type;
    uint8_t  bit_depth;
    uint8_t  color_format;
    uint8_t  color_range;
    uint8_t  aux_32;
    uint8_t  aux_33;
    uint8_t  hdcp;
    uint8_t  reserved_35;
    uint16_t aux_36;
    uint8_t  reserved_38[2];
    uint32_t aux_40;
    uint32_t aux_44;
} kvt_tp7704_timing_info;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_timing_info) == 48, tp7704_timing_info_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, vrr_type) == 4, tp7704_timing_info_vrr_type);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, aux_6) == 6, tp7704_timing_info_aux_6);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, v_active) == 10, tp7704_timing_info_v_active);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, h_active) == 12, tp7704_timing_info_h_active);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, refresh) == 18, tp7704_timing_info_refresh);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, hdr_type) == 22, tp7704_timing_info_hdr_type);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, aux_24) == 24, tp7704_timing_info_aux_24);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, port_type) == 28, tp7704_timing_info_port_type);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, color_range) == 31, tp7704_timing_info_color_range);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, hdcp) == 34, tp7704_timing_info_hdcp);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, aux_36) == 36, tp7704_timing_info_aux_36);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, aux_40) == 40, tp7704_timing_info_aux_40);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_info, aux_44) == 44, tp7704_timing_info_aux_44);

/* The timing as display texts, 313 bytes; every member but scan is NUL-terminated. */
typedef struct kvt_tp7704_timing_text {
    char resolution[32];    /* "%ux%u": width x height */
    char scan;              /* 'i' or 'p', no terminator */
    char refresh[16];       /* "59.94", "60" */
    char color_format[16];
    char bit_depth[16];
    char color_range[16];
    char hdr[32];
    char port[16];
    char hdcp[16];
    char vrr[24];
    char summary[128];      /* e.g. "3840x2160p59.94 YUV420 10bit Limit" */
} kvt_tp7704_timing_text;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_timing_text) == 313, tp7704_timing_text_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, scan) == 32, tp7704_timing_text_scan);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, refresh) == 33, tp7704_timing_text_refresh);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, color_format) == 49, tp7704_timing_text_color_format);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, bit_depth) == 65, tp7704_timing_text_bit_depth);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, color_range) == 81, tp7704_timing_text_color_range);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, hdr) == 97, tp7704_timing_text_hdr);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, port) == 129, tp7704_timing_text_port);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, hdcp) == 145, tp7704_timing_text_hdcp);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, vrr) == 161, tp7704_timing_text_vrr);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_timing_text, summary) == 185, tp7704_timing_text_summary);

/* The configuration record kept in the chip's flash; both bytes are carried uninterpreted. */
typedef struct kvt_tp7704_config_record {
    uint8_t byte0;
    uint8_t byte1;
} kvt_tp7704_config_record;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_config_record) == 2, tp7704_config_record_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_config_record, byte1) == 1, tp7704_config_record_byte1);

/* A four-part version number, most significant part first. */
typedef struct kvt_tp7704_version_record {
    uint8_t part[4];
} kvt_tp7704_version_record;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_version_record) == 4, tp7704_version_record_size);

#define KVT_TP7704_EDID_UI_MODE_COUNT 3  /* user EDID modes, from 0 */
/* EDID modes: the chip has five (0 "Default", 1 "Follow TX", 2 "Follow USB", 3 "Undefined",
 * 4 "Mixed"); users choose from three (0 "Auto" = chip 4, 1 "Bypass" = chip 1,
 * 2 "Pre-saved" = chip 0). Unmapped values go to chip mode 4 and user mode 0. */
KVT_API int32_t kvt_tp7704_edid_mode_ui_to_rtice(int32_t ui_mode);
KVT_API int32_t kvt_tp7704_edid_mode_rtice_to_ui(int32_t chip_mode);
KVT_API const char *kvt_tp7704_edid_mode_name(uint32_t chip_mode);
KVT_API const char *kvt_tp7704_edid_mode_ui_name(int32_t ui_mode);

/* Fills text from timing (zero-filled first). */
KVT_API kvt_status kvt_tp7704_format_timing(const kvt_tp7704_timing_info *timing,
                                            kvt_tp7704_timing_text *text);
/* Name of the timing record's color_range index ("Default", "Limit", "Full"). */
KVT_API const char *kvt_tp7704_timing_color_range_name(uint8_t range);
#define KVT_TP7704_COLOR_RANGE_SET_COUNT 5  /* colour ranges a set names, from 0 */
/* The same colour range number names a different range when set and when read back. */
KVT_API const char *kvt_tp7704_color_range_set_name(uint8_t range);
KVT_API const char *kvt_tp7704_color_range_get_name(uint8_t range);

/* data: at least 2 bytes; only the first two are used. */
KVT_API kvt_status kvt_tp7704_parse_config_data(const uint8_t *data, int32_t length,
                                                kvt_tp7704_config_record *config);
/* Writes the two bytes to data and 2 to *length. */
KVT_API kvt_status kvt_tp7704_build_config_data(const kvt_tp7704_config_record *config,
                                                uint8_t *data, int32_t *length);
/* Configuration colour range: 0 "Bypass", 1 "Limited", 2 "Full". */
KVT_API const char *kvt_tp7704_config_cr_name(uint8_t range);

/* "V%d.%d.%d.%d", or "V%d.%d.%d" when the fourth number is 0; returns the whole text's length
 * (0 for null arguments or size <= 0), cut to size - 1 characters. */
KVT_API int32_t kvt_tp7704_format_version(const kvt_tp7704_version_record *version, char *buf,
                                          int32_t size);

/* ---------------------------------------------------------------------------------------------
 * Framed network packet codec
 * ------------------------------------------------------------------------------------------- */
/* The 10-byte header of a network packet, byte for byte as on the wire (sync AA 55,
 * version 1, the command's low byte, payload length 0..1024, sequence, CRC-16 of the payload). */
typedef struct kvt_packet_header {
    uint8_t  sync[2];
    uint8_t  version;
    uint8_t  command;
    uint16_t length;
    uint16_t sequence;
    uint16_t crc;       /* CRC-16/IBM-3740 of the payload; 0 without payload */
} kvt_packet_header;

KVT_LAYOUT_CHECK(sizeof(kvt_packet_header) == 10, packet_header_size);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, version) == 2, packet_header_version);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, command) == 3, packet_header_command);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, length) == 4, packet_header_length);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, sequence) == 6, packet_header_sequence);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, crc) == 8, packet_header_crc);

/* Has no effect; the codec keeps no state. */
KVT_API void kvt_packet_init(void);
/* *out_len: the buffer's capacity in, the packet's length out. A null payload needs
 * payload_len 0. */
KVT_API kvt_status kvt_packet_pack(uint32_t command, const uint8_t *payload, int32_t payload_len,
                                   uint8_t *out, int32_t *out_len, uint16_t sequence);
/* packet_len must equal the length field + 10. *payload_len: capacity in, payload length out.
 * KVT_ERR_VERSION for another version. header keeps the first 10 bytes even on failure. The CRC
 * is not checked. */
KVT_API kvt_status kvt_packet_unpack(const uint8_t *packet, int32_t packet_len,
                                     kvt_packet_header *header, uint8_t *payload,
                                     int32_t *payload_len);
/* 1 when the payload's CRC matches the header (always for an empty payload), else 0. */
KVT_API int32_t kvt_packet_verify_crc(const uint8_t *packet, int32_t packet_len);
/* CRC-16/IBM-3740; 0xFFFF for null data or len <= 0. */
KVT_API uint16_t kvt_packet_calc_crc(const uint8_t *data, int32_t len);
/* Index of the first AA 55 pair, or -1. */
KVT_API int32_t kvt_packet_find_sync(const uint8_t *data, int32_t len);

/* ---------------------------------------------------------------------------------------------
 * UDP endpoint
 * ------------------------------------------------------------------------------------------- */
/* One peer, given as a dotted-decimal IPv4 address and a UDP port. Names are not resolved: a host
 * text of any other form is refused by send and matches no datagram in receive. */
typedef struct kvt_udp kvt_udp;

/* Starts the platform's socket layer once per process; create starts it too. */
KVT_API kvt_status kvt_udp_phy_init(void);
/* Stops the socket layer when it was started; open endpoints are not looked at. */
KVT_API void kvt_udp_phy_cleanup(void);

/* Keeps at most 63 characters of host; the endpoint starts unconnected. */
KVT_API kvt_status kvt_udp_create(const char *host, uint16_t port, kvt_udp **out_udp);
/* Disconnects a connected endpoint, then releases it. Ignores null. */
KVT_API void kvt_udp_destroy(kvt_udp *udp);
/* Opens the endpoint's socket; an endpoint that is connected already stays as it is. */
KVT_API kvt_status kvt_udp_connect(kvt_udp *udp);
KVT_API void kvt_udp_disconnect(kvt_udp *udp);
/* Sends len bytes as one datagram to the peer. reserved is ignored. */
KVT_API kvt_status kvt_udp_send(kvt_udp *udp, const uint8_t *data, int32_t len, int32_t reserved);
/* Waits for one datagram from the peer's address and port; datagrams from anywhere else are
 * dropped. *len: in, the buffer's capacity; out, the datagram's size. A longer datagram is
 * KVT_ERR_NETWORK. timeout_ms above 0 bounds the whole call and is kept for later calls with
 * timeout_ms of 0 or less; before any positive time-out the call waits without limit. */
KVT_API kvt_status kvt_udp_receive(kvt_udp *udp, uint8_t *buffer, int32_t *len, int32_t timeout_ms);

/* ---------------------------------------------------------------------------------------------
 * Control client
 * ------------------------------------------------------------------------------------------- */
/* A client handle with a connection state and a heartbeat interval. Nothing here sends, receives,
 * schedules or keeps a callback yet. */
typedef struct kvt_ccp kvt_ccp;

/* Starts the socket layer through kvt_udp_phy_init; clients can be created only afterwards. */
KVT_API kvt_status kvt_ccp_init(void);
/* Stops the socket layer through kvt_udp_phy_cleanup (for every endpoint of the process). */
KVT_API void kvt_ccp_cleanup(void);

/* reserved is not examined. */
KVT_API kvt_status kvt_ccp_create(const void *reserved, kvt_ccp **out_client);
KVT_API void kvt_ccp_destroy(kvt_ccp *client);
/* KVT_ERR_NOT_READY for a client that is not connected; command, data and len are not examined. */
KVT_API kvt_status kvt_ccp_send_command(kvt_ccp *client, int32_t command, const void *data, int32_t len);
/* Checks the client only; event, handler and user_data are neither examined nor kept. */
KVT_API kvt_status kvt_ccp_register_event(kvt_ccp *client, int32_t event, void *handler, void *user_data);
/* Stores the interval (0: no heartbeat); nothing is scheduled. */
KVT_API kvt_status kvt_ccp_start_heartbeat(kvt_ccp *client, uint32_t interval);
KVT_API void kvt_ccp_stop_heartbeat(kvt_ccp *client);

/* ---------------------------------------------------------------------------------------------
 * Application facade
 * ------------------------------------------------------------------------------------------- */
/* One connection to one device, with a callback for connection changes. */
typedef struct kvt_app kvt_app;

/* connected: 1 after the device has been opened, 0 before it is closed. */
typedef void (*kvt_app_device_callback)(kvt_usb_device *device, int32_t connected,
                                        void *user_data);
/* Stored with its user data; the facade never calls it. */
typedef void (*kvt_app_data_callback)(const uint8_t *data, int32_t len, void *user_data);

#define KVT_APP_SEND_TIMEOUT_MS  1000

KVT_API kvt_status kvt_app_init(void);
/* Undoes only what kvt_app_init started: a device layer that was already up (kvt_comm_init, the
 * model layer's scan), or that a later kvt_comm_init relies on, stays up. */
KVT_API void kvt_app_cleanup(void);
KVT_API kvt_status kvt_app_create(kvt_app **app);
KVT_API void kvt_app_destroy(kvt_app *app);
KVT_API void kvt_app_set_device_callback(kvt_app *app, kvt_app_device_callback callback,
                                         void *user_data);
KVT_API void kvt_app_set_data_callback(kvt_app *app, kvt_app_data_callback callback,
                                       void *user_data);
/* On a connected context: KVT_OK for a record naming the connected device, KVT_ERR_NOT_READY
 * for any other record (the context stays on its device). */
KVT_API kvt_status kvt_app_connect(kvt_app *app, const kvt_device_info *info);
KVT_API void kvt_app_disconnect(kvt_app *app);
KVT_API int32_t kvt_app_is_connected(const kvt_app *app);
KVT_API kvt_status kvt_app_send(kvt_app *app, const uint8_t *data, int32_t len);
KVT_API kvt_status kvt_app_receive(kvt_app *app, uint8_t *buf, int32_t *len, int32_t timeout_ms);
KVT_API kvt_status kvt_app_process_events(kvt_app *app, int32_t timeout_ms);
KVT_API kvt_status kvt_app_get_version(char *buf, int32_t buf_size);
KVT_API kvt_status kvt_app_get_device_info(const kvt_app *app, kvt_device_info *info);

#ifdef __cplusplus
}
#endif

#endif /* KVT_COMM_H */
