/**
 * @file kvt_comm.h
 * @brief kvt_comm: find, open and control the maker's USB video products.
 *
 * The whole public interface of the library: records, constants, status codes and functions.
 * Valid C99 and C++. Every operation runs synchronously on the caller's thread and starts no
 * thread; process-wide state is unprotected, so hosts serialise their calls into the library.
 * Objects made by a `..._create` or `..._open` operation belong to the host until it passes them
 * to the matching destroy or close; caller buffers are written in place and never kept; constant
 * texts returned by name lookups belong to the library and are never freed.
 *
 * **Start and stop.** Loading the library does nothing. A host first calls kvt_comm_init(),
 * which starts the device access layer (HID enumeration included) and the model layer; a host
 * that uses only the application facade may call kvt_app_init() instead, which starts the device
 * access layer alone. Three resources start on first use and are not touched by either init or
 * clean-up: libusb (started by the first USB scan or open), the socket layer (started by the
 * first UDP endpoint, kvt_udp_phy_init() or kvt_ccp_init()), and the capture chip's SDK (loaded
 * by the first chip open and never unloaded: it stays loaded until the process ends). At the end
 * a host releases, in this order: its chip connections (kvt_tp7704_rtice_close()); its model
 * handles, facade contexts, USB devices, UDP endpoints and control clients (their destroy or
 * close operations); the layers with kvt_app_cleanup() (when it used the facade; it also stops
 * the device access layer) and kvt_comm_cleanup(); then libusb with kvt_usb_phy_cleanup(), which
 * waits 500 ms and must come after every #kvt_usb_device is destroyed; and the socket layer with
 * kvt_ccp_cleanup() or kvt_udp_phy_cleanup() when it used the network. The log level, the output
 * handler, the model table of the last scan and the device layer's last-error text survive every
 * clean-up.
 *
 * **Output.** The library writes diagnostic lines: "[RTICE]" trace lines of the chip SDK loader
 * and chip connections on standard output, fixed failure lines of the USB, HID and UDP modules on
 * standard error, and the host's own kvt_log() lines on standard output. kvt_set_output_handler()
 * hands all of them to the host instead.
 */
#ifndef KVT_COMM_H
#define KVT_COMM_H

#include <stddef.h>
#include <stdint.h>

/**
 * @def KVT_API
 * @brief Marks the library's exported functions: dllexport / dllimport on Windows, default
 * visibility elsewhere, nothing when KVT_STATIC is defined (the library's objects linked straight
 * into the program, as the white-box tests do).
 */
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

/**
 * @def KVT_PRINTF_LIKE
 * @brief printf-style argument checking for kvt_log(), where the compiler offers it: fmt is the
 * position of the format argument, args that of the first value.
 */
#if defined(__GNUC__)
#  if defined(__MINGW32__)
#    define KVT_PRINTF_LIKE(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#  else
#    define KVT_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#  endif
#else
#  define KVT_PRINTF_LIKE(fmt, args)
#endif

/**
 * @def KVT_LAYOUT_CHECK
 * @brief Compile-time check of a public record's layout (cond must hold; name labels it), usable
 * from C99 as well as C++. Every fixed-size record below has its size and offsets pinned.
 */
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
/**
 * @brief The result of most operations: KVT_OK (0) for success, else one negative code of
 * #KVT_STATUS_LIST. A few operations return a count, length, index or flag instead; their own
 * comments say so.
 */
typedef int32_t kvt_status;

/**
 * @brief Every status code, once: X(name, value, text) for each, in order of value.
 *
 * The constants of #kvt_status_code, kvt_status_name() and kvt_status_text() are all generated
 * from this list, and a host can expand it for tables of its own. text is the short sentence
 * kvt_status_text() returns. When each code is returned:
 *
 * | Code | Name | Returned when |
 * |---|---|---|
 * | 0 | KVT_OK | the operation succeeded |
 * | -1 | KVT_ERR_INVALID_PARAM | a required pointer is null; a count, size, length or index is not positive or out of range; a text is empty or too long; a value is outside its table; or received data fails its start marker, magic, length or checksum test (nearly every operation) |
 * | -2 | KVT_ERR_NO_MEMORY | an allocation failed while creating an object (USB device, model handle, UDP endpoint, control client, facade) |
 * | -3 | KVT_ERR_NOT_FOUND | no scanned device carries the requested serial number (kvt_model_open_by_sn()) |
 * | -4 | KVT_ERR_TIMEOUT | a UDP receive timed out (kvt_udp_receive()); a USB receive time-out is KVT_ERR_USB_IO |
 * | -5 | KVT_ERR_BAD_RESPONSE | a device response is shorter than the fields read, or a block read from the chip's flash lacks its start byte 0xA5 or fails its checksum |
 * | -6 | KVT_ERR_NO_FREE_SLOT | an EDID import asked for the first free slot and slots 1 to 5 are all named |
 * | -7 | KVT_ERR_VERSION | a network packet's version byte is not 1 (kvt_packet_unpack()) |
 * | -8 | KVT_ERR_NOT_READY | the module is not initialised, the object is not usable (device not open, handle without a device, endpoint or facade not connected), or the chip SDK is not loaded |
 * | -100 | KVT_ERR_USB_IO | a USB or HID platform call failed: libusb start, the device list, the HID enumeration, or a bulk transfer (a receive time-out included) |
 * | -101 | KVT_ERR_USB_OPEN | no device with the maker's vendor and product IDs is attached, or the chosen one cannot be opened |
 * | -102 | KVT_ERR_USB_CLAIM | interface 0 of the opened device cannot be claimed (another program holds it) |
 * | -200 | KVT_ERR_NETWORK | the socket layer's start, socket creation, a send or a receive failed |
 * | -300 | KVT_ERR_CHIP_SDK | the chip SDK cannot be loaded or lacks a core entry point, an entry point a call needs is missing, or an SDK call reported failure |
 *
 * Failures of outside components (libusb, the platform's HID functions, sockets, the chip SDK)
 * are mapped to -100, -200 and -300; their own codes appear only in the diagnostic lines.
 */
#define KVT_STATUS_LIST(X) \
    X(KVT_OK,                   0, "Success.") \
    X(KVT_ERR_INVALID_PARAM,   -1, "An argument or the data received is not valid.") \
    X(KVT_ERR_NO_MEMORY,       -2, "The library could not allocate memory.") \
    X(KVT_ERR_NOT_FOUND,       -3, "No attached product has that serial number.") \
    X(KVT_ERR_TIMEOUT,         -4, "The peer did not answer in time.") \
    X(KVT_ERR_BAD_RESPONSE,    -5, "The device sent an answer that cannot be used.") \
    X(KVT_ERR_NO_FREE_SLOT,    -6, "Every EDID flash slot from 1 to 5 is in use.") \
    X(KVT_ERR_VERSION,         -7, "The network packet has another protocol version.") \
    X(KVT_ERR_NOT_READY,       -8, "The module, the object or the chip SDK is not ready for this call.") \
    X(KVT_ERR_USB_IO,        -100, "A USB or HID call failed.") \
    X(KVT_ERR_USB_OPEN,      -101, "The device is not attached or cannot be opened.") \
    X(KVT_ERR_USB_CLAIM,     -102, "The device's interface is in use by another program.") \
    X(KVT_ERR_NETWORK,       -200, "A network call failed.") \
    X(KVT_ERR_CHIP_SDK,      -300, "The capture chip's SDK is missing, incomplete or reported a failure.")

/** @brief Expands one #KVT_STATUS_LIST entry into an enumerator of #kvt_status_code. */
#define KVT_STATUS_ENUMERATOR(name, value, text) name = value,

/**
 * @brief The status codes as named constants (KVT_OK, KVT_ERR_INVALID_PARAM, ...), one per
 * #KVT_STATUS_LIST entry with its value. Results are carried as #kvt_status.
 */
enum kvt_status_code { KVT_STATUS_LIST(KVT_STATUS_ENUMERATOR) };

/**
 * @brief The status code's name, such as "KVT_ERR_NOT_FOUND" for -3.
 * @return Constant text owned by the library; "Unknown" for a code outside #KVT_STATUS_LIST.
 * Needs no initialisation.
 */
KVT_API const char *kvt_status_name(kvt_status status);
/**
 * @brief A short English sentence saying what the status code means, such as
 * "No attached product has that serial number." for -3.
 * @return Constant text owned by the library; "Unknown" for a code outside #KVT_STATUS_LIST.
 * Needs no initialisation.
 */
KVT_API const char *kvt_status_text(kvt_status status);

/* ---------------------------------------------------------------------------------------------
 * Library frame: version, logging, output, memory, strings, time, checksums. None of these needs
 * an init call.
 * ------------------------------------------------------------------------------------------- */
#define KVT_VERSION_MAJOR   1        /**< @brief Major version of the library and its header. */
#define KVT_VERSION_MINOR   0        /**< @brief Minor version. */
#define KVT_VERSION_PATCH   0        /**< @brief Patch version. */
#define KVT_VERSION_STRING  "1.0.0"  /**< @brief The version as text, "major.minor.patch". */

#define KVT_LOG_ERROR    1  /**< @brief Log level and kvt_log() level of errors, mark "E". */
#define KVT_LOG_WARN     2  /**< @brief Warnings, mark "W". */
#define KVT_LOG_INFO     3  /**< @brief Information, mark "I"; the initial log level. */
#define KVT_LOG_DEBUG    4  /**< @brief Debugging detail, mark "D". */
#define KVT_LOG_VERBOSE  5  /**< @brief Everything, mark "V". */

/** @brief The library's version text, #KVT_VERSION_STRING; constant, owned by the library. */
KVT_API const char *kvt_comm_get_version_string(void);
/** @brief Stores the version numbers (1, 0, 0) through each pointer that is not null. */
KVT_API void kvt_comm_get_version(int32_t *major, int32_t *minor, int32_t *patch);

/** @brief Part of kvt_comm_init() and kvt_app_init(); has no effect (the utilities keep no state). */
KVT_API void kvt_utils_init(void);
/** @brief Part of kvt_comm_cleanup() and kvt_app_cleanup(); has no effect. */
KVT_API void kvt_utils_cleanup(void);

/**
 * @brief Sets the process-wide log level of kvt_log(), unchanged and unclamped (initially
 * #KVT_LOG_INFO). No init or clean-up call resets it. It filters only kvt_log(): the library's
 * own diagnostic lines are never filtered.
 */
KVT_API void kvt_set_log_level(int32_t level);
/** @brief The log level last set (#KVT_LOG_INFO until kvt_set_log_level() is called). */
KVT_API int32_t kvt_get_log_level(void);
/**
 * @brief The host's logger: writes "[mark/tag] message\n" to standard output (or the output
 * handler) when level is at most the log level (signed comparison).
 *
 * mark is the level's letter (E, W, I, D, V for 1 to 5, empty for any other level); a null tag
 * means "KVT", an empty one stays empty; format and the values follow printf. A null format
 * writes nothing. The library's own modules never log through it. Example: level 1, no tag,
 * "x=%d" with 5 writes "[E/KVT] x=5".
 */
KVT_API void kvt_log(int32_t level, const char *tag, const char *format, ...) KVT_PRINTF_LIKE(3, 4);

/** @brief Stream argument of a #kvt_output_handler: the line would have gone to standard output. */
#define KVT_OUTPUT_STDOUT  1
/** @brief Stream argument of a #kvt_output_handler: the line would have gone to standard error. */
#define KVT_OUTPUT_STDERR  2

/**
 * @brief Receives one line of the library's output in place of the standard streams.
 * @param stream    #KVT_OUTPUT_STDOUT or #KVT_OUTPUT_STDERR: where the line would have gone.
 * @param text      the line exactly as it would have been written, closing line feed included;
 *                  valid only during the call.
 * @param user_data the pointer given to kvt_set_output_handler().
 *
 * Called on the thread that made the library call that writes the line. The handler must not
 * call back into the library.
 */
typedef void (*kvt_output_handler)(int32_t stream, const char *text, void *user_data);

/**
 * @brief Hands every line the library writes to the host instead of the standard streams.
 *
 * While a handler is set, the log lines of kvt_log(), the chip SDK loader's "[RTICE]" trace
 * lines and the failure lines of the USB, HID and UDP modules reach handler, one call per line
 * (a kvt_log() message with line feeds of its own stays one call), and nothing of the library's
 * reaches standard output or standard error. A null handler
 * restores the default: each line is written to its stream and flushed at once. The log level
 * still filters kvt_log() lines before they reach the handler; the other lines are never
 * filtered. Needs no initialisation; the setting lasts for the process (no init or clean-up
 * call resets it).
 */
KVT_API void kvt_set_output_handler(kvt_output_handler handler, void *user_data);

/**
 * @brief malloc from the library's heap; null when it fails. Release with kvt_free() only,
 * never with the host's own allocator.
 */
KVT_API void *kvt_malloc(size_t size);
/** @brief Zero-filled allocation of count * size bytes from the library's heap; null on failure. */
KVT_API void *kvt_calloc(size_t count, size_t size);
/**
 * @brief Resizes a block of the library's heap by the standard realloc rules (a null ptr
 * allocates); on failure returns null and the old block stays valid.
 */
KVT_API void *kvt_realloc(void *ptr, size_t size);
/**
 * @brief Releases memory from kvt_malloc(), kvt_calloc(), kvt_realloc() or kvt_strdup(); null is
 * ignored.
 */
KVT_API void kvt_free(void *ptr);

/**
 * @brief Bounded copy: at most size - 1 characters of src, the rest of the first size - 1 bytes
 * zero-filled, a NUL at index size - 1. Returns dst; with a null dst or src or a size of 0 it
 * changes nothing.
 */
KVT_API char *kvt_strncpy(char *dst, const char *src, size_t size);
/**
 * @brief A copy of src on the library's heap, released with kvt_free(); null for a null src or
 * when the allocation fails.
 */
KVT_API char *kvt_strdup(const char *src);

/**
 * @brief Wall-clock milliseconds since 1 January 1601 00:00 UTC. It follows changes of the
 * system clock: not a monotonic counter.
 */
KVT_API uint64_t kvt_get_time_ms(void);
/** @brief Blocks the calling thread for ms milliseconds. */
KVT_API void kvt_sleep_ms(uint32_t ms);

/**
 * @brief CRC-16 of len bytes: polynomial 0x1021, register starting at init, no reflection, no
 * final XOR. init 0xFFFF gives CRC-16/IBM-3740, init 0 CRC-16/XMODEM. len <= 0 returns init.
 */
KVT_API uint16_t kvt_crc16(const uint8_t *data, int32_t len, uint16_t init);
/**
 * @brief Reflected CRC-32 (0xEDB88320) of len bytes; the register starts at init and the result
 * is its complement. init 0xFFFFFFFF gives the standard CRC-32; to continue over more data pass
 * the complement of the previous result. len <= 0 returns ~init.
 */
KVT_API uint32_t kvt_crc32(const uint8_t *data, int32_t len, uint32_t init);

/* ---------------------------------------------------------------------------------------------
 * Device information record: one attached USB device, 674 bytes, fixed layout.
 * ------------------------------------------------------------------------------------------- */
/**
 * @brief One attached USB device as a scanner describes it: 674 bytes, fixed layout, arrays
 * stepped through by 674 bytes.
 *
 * Every record the library writes is zero-filled first, so every text is NUL-terminated and the
 * reserved bytes are 0. Filled by kvt_hid_scan_devices(), kvt_device_scan_usb() and
 * kvt_usb_device_scan(); read by kvt_usb_device_create() to choose the device to open (bus
 * position, then serial number); the caller owns it.
 */
typedef struct kvt_device_info {
    char     name[256];          /**< product string, or "%04X:%04X" of vendor and product ID when it is empty; never empty */
    char     serial_number[64];  /**< serial-number string, at most 63 characters */
    char     usb_serial[64];     /**< same text as serial_number; preferred when not empty */
    char     manufacturer[128];  /**< manufacturer string, at most 127 characters */
    char     product[128];       /**< product string, at most 127 characters; the model is detected from it */
    uint8_t  reserved1[26];      /**< zero as written by the library; never read */
    uint16_t vendor_id;          /**< USB vendor ID (not consulted when a device is opened) */
    uint16_t product_id;         /**< USB product ID (not consulted when a device is opened) */
    uint8_t  bus_number;         /**< USB bus number; 0 when the scanner does not know it (HID enumeration) */
    uint8_t  device_address;     /**< USB address on that bus; 0 when the scanner does not know it */
    uint8_t  reserved2[2];       /**< zero as written by the library; never read */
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

/**
 * @brief An open device of the USB transport, opaque: made by kvt_usb_device_create() or
 * kvt_device_open_usb() (always open, interface 0 claimed), released by kvt_usb_device_destroy()
 * or kvt_device_close(). It is also the device handle of the device access layer, of model
 * handles and of the facade.
 */
typedef struct kvt_usb_device kvt_usb_device;
/**
 * @brief A model handle, opaque: made by kvt_model_open_by_sn(), kvt_model_create() or
 * kvt_model_create_sn_handle(), released by kvt_model_destroy().
 */
typedef struct kvt_model_handle kvt_model_handle;

/* ---------------------------------------------------------------------------------------------
 * HID enumeration
 * ------------------------------------------------------------------------------------------- */

/** @brief Marks HID enumeration initialised and returns KVT_OK; never fails. Scanning works without it (and sets it). */
KVT_API kvt_status kvt_hid_scan_init(void);
/** @brief Clears HID enumeration's initialised flag; a later scan still works. */
KVT_API void kvt_hid_scan_cleanup(void);
/**
 * @brief Lists the present HID interfaces, one record per interface, in the platform's order.
 *
 * vendor_id / product_id 0 match any. *count: the capacity of infos in (at least 1), the number
 * of records written out; listing stops when infos is full. bus_number and device_address hold
 * the position of the interface's USB device where the platform tells it (Linux: the numbers
 * libusb reports for the same device), else 0. An interface that cannot be opened or asked for
 * its IDs is skipped; a string it cannot give leaves its field empty. Needs no init.
 * @return KVT_OK (also with no interface found); KVT_ERR_INVALID_PARAM for null infos or count
 * or a capacity below 1; KVT_ERR_USB_IO when the platform's interface list cannot be had (a
 * line on standard error names the failure; *count is then unchanged).
 */
KVT_API kvt_status kvt_hid_scan_devices(uint16_t vendor_id, uint16_t product_id,
                                        kvt_device_info *infos, int32_t *count);

/* ---------------------------------------------------------------------------------------------
 * USB bulk transport
 * ------------------------------------------------------------------------------------------- */
/* Failures of the transport write one line to standard error ("Send failed: TIMEOUT", "Device not
 * found (VID=0483 PID=5750 bus=0 addr=0)", ...) besides the status returned. */

#define KVT_USB_VID                 0x0483  /**< @brief The maker's vendor ID: the only one the transport opens (the record's own IDs are not consulted). */
#define KVT_USB_PID                 0x5750  /**< @brief The maker's product ID: the only one the transport opens. */
#define KVT_USB_EP_OUT              0x01    /**< @brief Bulk OUT endpoint of kvt_usb_device_send(). */
#define KVT_USB_EP_IN               0x81    /**< @brief Bulk IN endpoint of kvt_usb_device_receive(). */
#define KVT_USB_DEFAULT_TIMEOUT_MS  1000    /**< @brief Time-out of a raw transfer given timeout_ms <= 0. */

#define KVT_USB_STATE_CLOSED  0  /**< @brief kvt_usb_device_get_state() of a null device, or of one kvt_usb_phy_cleanup() closed. */
#define KVT_USB_STATE_OPEN    2  /**< @brief State of a handed-out device until kvt_usb_phy_cleanup(): open, interface 0 claimed (also after it was unplugged). */

/**
 * @brief Starts libusb once for the process; scan and create do it themselves.
 * @return KVT_OK, also when it is started already; KVT_ERR_USB_IO when libusb cannot start.
 */
KVT_API kvt_status kvt_usb_phy_init(void);
/**
 * @brief Stops libusb and then waits 500 ms; returns at once when it is not started. Devices
 * still open are closed first: their state drops to #KVT_USB_STATE_CLOSED, their calls return
 * KVT_ERR_NOT_READY and kvt_usb_device_destroy() only frees them. Neither kvt_comm_cleanup() nor
 * kvt_app_cleanup() calls it; the next scan or create starts libusb again.
 */
KVT_API void kvt_usb_phy_cleanup(void);
/**
 * @brief Lists every USB device libusb sees, of any vendor, with its bus position and its
 * strings (each device is opened briefly to read them; one that cannot be opened is listed
 * without strings). *count: capacity in (at least 1), records written out. Starts libusb.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or a capacity below 1;
 * KVT_ERR_USB_IO when libusb cannot start or list its devices.
 */
KVT_API kvt_status kvt_usb_device_scan(kvt_device_info *infos, int32_t *count);
/**
 * @brief Opens one of the maker's devices (#KVT_USB_VID, #KVT_USB_PID) and claims interface 0.
 *
 * The device chosen is the one at the record's bus position (when bus_number or device_address
 * is not 0), else the one whose serial number (read as UTF-8) equals usb_serial (or
 * serial_number when that is empty); a record naming neither takes any of the maker's devices.
 * Where several remain, the one whose product string equals the record's product wins. A record
 * naming a position or a serial number never opens another device. The record is copied into
 * the object. Starts libusb. On success *out receives an open device that the caller releases
 * with kvt_usb_device_destroy(); on failure nothing is handed out.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null info or out; KVT_ERR_NO_MEMORY;
 * KVT_ERR_USB_IO when libusb cannot start or list its devices; KVT_ERR_USB_OPEN when the device
 * the record names is not attached, none of the maker's is, or the chosen one cannot be opened
 * ("Device not found ..." on standard error); KVT_ERR_USB_CLAIM when its interface 0 cannot be
 * claimed.
 */
KVT_API kvt_status kvt_usb_device_create(const kvt_device_info *info, kvt_usb_device **out);
/** @brief Releases interface 0, closes the device and frees the object; null is ignored. libusb stays started. */
KVT_API void kvt_usb_device_destroy(kvt_usb_device *dev);
/** @brief #KVT_USB_STATE_OPEN for a device, #KVT_USB_STATE_CLOSED for null. */
KVT_API int32_t kvt_usb_device_get_state(const kvt_usb_device *dev);
/**
 * @brief One bulk transfer of len bytes to #KVT_USB_EP_OUT; timeout_ms <= 0 means
 * #KVT_USB_DEFAULT_TIMEOUT_MS. A short write counts as success.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null dev or data or len <= 0; KVT_ERR_NOT_READY
 * for a device that is not open; KVT_ERR_USB_IO when the transfer fails or times out.
 */
KVT_API kvt_status kvt_usb_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len,
                                       int32_t timeout_ms);
/**
 * @brief One bulk transfer from #KVT_USB_EP_IN into buf; timeout_ms <= 0 means
 * #KVT_USB_DEFAULT_TIMEOUT_MS. *len: the capacity of buf in, the bytes received out (possibly
 * fewer, even 0), written only on success.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or a capacity <= 0;
 * KVT_ERR_NOT_READY for a device that is not open; KVT_ERR_USB_IO when the transfer fails or
 * times out (a time-out writes no line).
 */
KVT_API kvt_status kvt_usb_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len,
                                          int32_t timeout_ms);
/**
 * @brief Copies the record the device was created from (not re-read from the device).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null dev or out.
 */
KVT_API kvt_status kvt_usb_device_get_info(const kvt_usb_device *dev, kvt_device_info *out);

/* ---------------------------------------------------------------------------------------------
 * Command frame protocol
 * ------------------------------------------------------------------------------------------- */
/* A command frame: header A5 6C, length, fixed bytes, command, a frame tag, the payload, a 16-bit
 * byte sum and the end byte AE, sent as at least 576 bytes. A response starts with the magic
 * number and carries its data from byte 8. The packers and parsers work on memory only and need
 * no init. */
#define KVT_FRAME_SIZE      576          /**< @brief Size of a command frame (and of the receive buffer for its response). */
#define KVT_RESPONSE_MAGIC  0x5F6CA5F5u  /**< @brief The first four response bytes as a little-endian number; on the wire F5 A5 6C 5F. */

#define KVT_CMD_QUERY_DEV_INFO       0x14  /**< @brief Device information: firmware versions and control lock (kvt_device_get_info()). */
#define KVT_CMD_GET_VERSION_INFO     0x16  /**< @brief Firmware versions of the capture model (kvt_tp7704_get_version_info()). */
#define KVT_CMD_SET_DEVICE_NAME      0x19  /**< @brief Set the user-visible name (kvt_device_set_name()). */
#define KVT_CMD_GET_DEVICE_NAME      0x1A  /**< @brief Read the user-visible name (kvt_device_get_name()). */
#define KVT_CMD_GET_CODEC_VOLUME     0xD0  /**< @brief Capture model: read the codec state. */
#define KVT_CMD_SET_CODEC_VOLUME     0xD1  /**< @brief Capture model: set one channel's volume step or gain. */
#define KVT_CMD_SET_CODEC_MUTE       0xD2  /**< @brief Capture model: mute or unmute one channel. */
#define KVT_CMD_SET_CODEC_MIXER      0xD3  /**< @brief Capture model: change codec mixer inputs. */
#define KVT_CMD_FACTORY_RESET_CODEC  0xD4  /**< @brief Capture model: codec factory reset. */

/** @brief The parsed device-information response, 83 bytes; bytes the parser does not write are 0. */
typedef struct kvt_version_info {
    char    version[5][16];  /**< "V%d.%d..." texts of the five firmware versions, at most 15 characters each */
    uint8_t extra[2];        /**< response bytes 10 and 11, unchanged */
    uint8_t controllable;    /**< 1 when the device accepts control, 0 when its control lock is set */
} kvt_version_info;

KVT_LAYOUT_CHECK(sizeof(kvt_version_info) == 83, version_info_size);
KVT_LAYOUT_CHECK(offsetof(kvt_version_info, version) == 0, version_info_version);
KVT_LAYOUT_CHECK(offsetof(kvt_version_info, extra) == 80, version_info_extra);
KVT_LAYOUT_CHECK(offsetof(kvt_version_info, controllable) == 82, version_info_controllable);

/**
 * @brief Builds the device-information query (command #KVT_CMD_QUERY_DEV_INFO, 512 zero bytes of
 * payload) into frame, at least #KVT_FRAME_SIZE bytes; *frame_len receives 576.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null frame or frame_len.
 */
KVT_API kvt_status kvt_usb_pack_query_dev_info(uint8_t *frame, uint32_t *frame_len);
/**
 * @brief Builds the name change (#KVT_CMD_SET_DEVICE_NAME): the first min(strlen(name), 24)
 * bytes of name in a 24-byte zero-filled field (a 24-character name has no NUL). frame: at least
 * #KVT_FRAME_SIZE bytes; *frame_len receives 576. The length is not checked here
 * (kvt_device_set_name() accepts 1 to 24 characters).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null name, frame or frame_len.
 */
KVT_API kvt_status kvt_usb_pack_set_device_name(const char *name, uint8_t *frame, uint32_t *frame_len);
/**
 * @brief Builds the name query (#KVT_CMD_GET_DEVICE_NAME, 512 zero bytes of payload) into frame,
 * at least #KVT_FRAME_SIZE bytes; *frame_len receives 576.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null frame or frame_len.
 */
KVT_API kvt_status kvt_usb_pack_get_device_name(uint8_t *frame, uint32_t *frame_len);
/**
 * @brief Builds a frame for any command with payload_len bytes of payload (payload may be null
 * only when payload_len is 0). frame: at least #KVT_FRAME_SIZE bytes, or payload_len + 24 when
 * that is larger; *frame_len receives the number of bytes to send (576, or payload_len + 24).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null frame or frame_len, a null payload with a
 * length, or payload_len above 65511 (a frame beyond the 16-bit length field).
 */
KVT_API kvt_status kvt_usb_pack_cmd_packet(uint8_t command, const uint8_t *payload,
                                           uint16_t payload_len, uint8_t *frame,
                                           uint32_t *frame_len);

/**
 * @brief Parses a device-information (or version) response of response_len bytes into info:
 * five version texts, the extra bytes and the control flag (0 when the response is longer than
 * 30 bytes and byte 29 is 1).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null response or info or a wrong magic number;
 * KVT_ERR_BAD_RESPONSE for fewer than 28 bytes. info is untouched on failure.
 */
KVT_API kvt_status kvt_usb_parse_dev_info_response(const uint8_t *response, size_t response_len,
                                                   kvt_version_info *info);
/**
 * @brief Parses a name response: writes the name (at most min(name_size - 1, 24) bytes from
 * byte 8, trailing spaces and NULs removed) into name, zero-filled first and always terminated.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers, name_size <= 0 or a wrong magic
 * number; KVT_ERR_BAD_RESPONSE for fewer than 11 bytes. name is untouched on failure.
 */
KVT_API kvt_status kvt_usb_parse_get_device_name_response(const uint8_t *response,
                                                          size_t response_len, char *name,
                                                          int32_t name_size);

/* ---------------------------------------------------------------------------------------------
 * Short USB packet codec
 * ------------------------------------------------------------------------------------------- */
/* A lighter packet format than the command frame: the header below, then the payload, no
 * trailer. Nothing in the library sends or receives it; the host moves the bytes itself (for
 * example with kvt_device_send()). Pure functions: no init, no state. */
/** @brief The 6-byte header of a short packet, byte for byte as on the wire. */
typedef struct kvt_usb_packet_header {
    uint8_t  sync;      /**< 0xAA */
    uint8_t  command;   /**< the caller's command byte, unchanged */
    uint16_t length;    /**< payload length, little-endian */
    uint8_t  checksum;  /**< two's complement of the 8-bit payload sum; 0 without payload */
    uint8_t  reserved;  /**< 0 */
} kvt_usb_packet_header;

KVT_LAYOUT_CHECK(sizeof(kvt_usb_packet_header) == 6, usb_packet_header_size);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, command) == 1, usb_packet_header_command);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, length) == 2, usb_packet_header_length);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, checksum) == 4, usb_packet_header_checksum);
KVT_LAYOUT_CHECK(offsetof(kvt_usb_packet_header, reserved) == 5, usb_packet_header_reserved);

/** @brief (256 - sum of the len bytes mod 256) mod 256; 0 for no bytes or null data. */
KVT_API uint8_t kvt_usb_calc_checksum(const uint8_t *data, size_t len);
/**
 * @brief Writes the header and payload_len bytes of payload into out (out_size bytes).
 * @return The packet length payload_len + 6; -1 (KVT_ERR_INVALID_PARAM) for a null out, an
 * out_size below payload_len + 6, or a null payload with a length.
 */
KVT_API int32_t kvt_usb_pack_packet(uint8_t command, const uint8_t *payload, uint16_t payload_len,
                                    uint8_t *out, size_t out_size);
/**
 * @brief Copies the header (filled before the packet is examined, so also on most failures) and
 * the payload into payload (payload_size bytes; may be null for an empty payload). The checksum
 * is not verified: call kvt_usb_verify_packet() first when it matters.
 * @return The payload length; -1 for a null data or header, fewer than 6 bytes, a sync byte
 * other than 0xAA, fewer bytes than the length field says, or a payload buffer that is null or
 * too small.
 */
KVT_API int32_t kvt_usb_unpack_packet(const uint8_t *data, size_t data_len,
                                      kvt_usb_packet_header *header, uint8_t *payload,
                                      size_t payload_size);
/**
 * @brief 0 when data is exactly one packet (length + 6 == data_len) with sync 0xAA and a correct
 * checksum (not examined for an empty payload), else -1.
 */
KVT_API int32_t kvt_usb_verify_packet(const uint8_t *data, size_t data_len);

/* ---------------------------------------------------------------------------------------------
 * Device access layer
 * ------------------------------------------------------------------------------------------- */
/* The maker's devices found through HID enumeration, opened through the USB transport, and the
 * three device-level commands. Handles are kvt_usb_device objects. The operations marked "needs
 * kvt_device_init" return KVT_ERR_NOT_READY (before any argument test) while the layer is not
 * initialised; kvt_comm_init() and kvt_app_init() initialise it. A device opened earlier stays
 * usable for raw transfers and closing after kvt_device_cleanup(). The command operations keep a
 * last-error text that names the step that failed (kvt_device_get_last_error()); transport
 * failures also write their line to standard error. */
#define KVT_DEVICE_TIMEOUT_MS  2000  /**< @brief Send and receive time-out of every command exchange of the device access layer. */
#define KVT_DEVICE_NAME_MAX    24    /**< @brief Longest user-visible name a device accepts, in bytes. */

/**
 * @brief Initialises the device access layer (and HID enumeration); idempotent.
 * @return KVT_OK; the status of kvt_hid_scan_init() if it failed (it does not).
 */
KVT_API kvt_status kvt_device_init(void);
/** @brief Clears the layer's initialised flag (and HID enumeration's); open devices are not touched. */
KVT_API void kvt_device_cleanup(void);
/**
 * @brief Lists the maker's attached devices: kvt_hid_scan_devices() with #KVT_USB_VID and
 * #KVT_USB_PID, one record per HID interface, without bus position. Needs kvt_device_init.
 * @return KVT_OK; KVT_ERR_NOT_READY; KVT_ERR_INVALID_PARAM for null pointers or a capacity
 * below 1; KVT_ERR_USB_IO.
 */
KVT_API kvt_status kvt_device_scan_usb(kvt_device_info *infos, int32_t *count);
/**
 * @brief Opens the device a record describes, as kvt_usb_device_create() does. Needs
 * kvt_device_init. The caller closes *out with kvt_device_close().
 * @return KVT_OK; KVT_ERR_NOT_READY; KVT_ERR_INVALID_PARAM; KVT_ERR_NO_MEMORY;
 * KVT_ERR_USB_IO, KVT_ERR_USB_OPEN, KVT_ERR_USB_CLAIM as for kvt_usb_device_create().
 */
KVT_API kvt_status kvt_device_open_usb(const kvt_device_info *info, kvt_usb_device **out);
/** @brief Closes and releases a device (kvt_usb_device_destroy()); null is ignored. Works without init. */
KVT_API void kvt_device_close(kvt_usb_device *dev);
/** @brief #KVT_USB_STATE_OPEN for a device, 0 for null. Works without init. */
KVT_API int32_t kvt_device_get_state(kvt_usb_device *dev);
/**
 * @brief Raw bulk write, as kvt_usb_device_send(); works without init.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null dev or data or len <= 0; KVT_ERR_NOT_READY;
 * KVT_ERR_USB_IO.
 */
KVT_API kvt_status kvt_device_send(kvt_usb_device *dev, const uint8_t *data, int32_t len,
                                   int32_t timeout_ms);
/**
 * @brief Raw bulk read, as kvt_usb_device_receive(); *len is the capacity in, the bytes
 * received out. Works without init.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or a capacity below 1;
 * KVT_ERR_NOT_READY; KVT_ERR_USB_IO (also on time-out).
 */
KVT_API kvt_status kvt_device_receive(kvt_usb_device *dev, uint8_t *buf, int32_t *len,
                                      int32_t timeout_ms);
/**
 * @brief Copies the text of the last failure of a command operation, such as "Failed to receive
 * device info response", by the bounded copy of kvt_strncpy(); nothing for a null buf or
 * buf_size <= 0. The text is process-wide, empty at first, and never cleared by a success.
 */
KVT_API void kvt_device_get_last_error(char *buf, int32_t buf_size);
/**
 * @brief Asks the device for its firmware versions and control lock (#KVT_CMD_QUERY_DEV_INFO)
 * and parses the answer into info. Needs kvt_device_init.
 * @return KVT_OK; KVT_ERR_NOT_READY; KVT_ERR_INVALID_PARAM for null arguments or an answer with
 * a wrong magic number; KVT_ERR_BAD_RESPONSE for a short answer; KVT_ERR_USB_IO when the send or
 * receive fails or times out (#KVT_DEVICE_TIMEOUT_MS each).
 */
KVT_API kvt_status kvt_device_get_info(kvt_usb_device *dev, kvt_version_info *info);
/**
 * @brief Reads the device's user-visible name (#KVT_CMD_GET_DEVICE_NAME) into buf (buf_size
 * bytes, always terminated). Needs kvt_device_init.
 * @return As kvt_device_get_info(); KVT_ERR_INVALID_PARAM also for buf_size <= 0.
 */
KVT_API kvt_status kvt_device_get_name(kvt_usb_device *dev, char *buf, int32_t buf_size);
/**
 * @brief Copies the product string of the record the device was opened with into buf (bounded
 * copy); no device traffic. Needs kvt_device_init.
 * @return KVT_OK; KVT_ERR_NOT_READY; KVT_ERR_INVALID_PARAM for null pointers or buf_size <= 0.
 */
KVT_API kvt_status kvt_device_get_product_name(kvt_usb_device *dev, char *buf, int32_t buf_size);
/**
 * @brief Sets the device's user-visible name (1 to #KVT_DEVICE_NAME_MAX bytes). The name counts
 * as set once the frame is sent: a device that does not answer still gives KVT_OK (and the
 * last-error text "No response after setting device name"). Needs kvt_device_init.
 * @return KVT_OK; KVT_ERR_NOT_READY; KVT_ERR_INVALID_PARAM for null arguments or a name of 0 or
 * more than 24 bytes; KVT_ERR_USB_IO when the send fails.
 */
KVT_API kvt_status kvt_device_set_name(kvt_usb_device *dev, const char *name);
/**
 * @brief 1 when the device answers the information query and has no control lock, else 0 (also
 * for a null dev, an uninitialised layer or any failure).
 */
KVT_API int32_t kvt_device_is_controllable(kvt_usb_device *dev);

/* ---------------------------------------------------------------------------------------------
 * Model catalogue and detection
 * ------------------------------------------------------------------------------------------- */
/* Pure lookups: no init needed. */
/**
 * @brief Model number: 0 unknown, 1 to 10 the catalogue's models ("RIM05", "KX3401-12G",
 * "KX3510-12G", "KX4606-12G", "KX4616", "KX8850", "KX8862", "KD2594-4K", "Heron-Q4K",
 * "TP7704-4K"; 10 is the capture model of the kvt_tp7704_ functions).
 */
typedef int32_t kvt_model_type;

/**
 * @brief The model whose key (matched case-insensitively among the first 127 characters) occurs
 * in a USB product string; 0 for null, empty or unrecognised text.
 */
KVT_API kvt_model_type kvt_model_detect_type(const char *product);
/**
 * @brief Copies the display name of type, or "Unknown" outside 0..10, into buf by the bounded
 * copy of kvt_strncpy().
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null buf or buf_size <= 0.
 */
KVT_API kvt_status kvt_model_get_type_name(kvt_model_type type, char *buf, int32_t buf_size);

/* ---------------------------------------------------------------------------------------------
 * Model registry and handles
 * ------------------------------------------------------------------------------------------- */
/** @brief One recognised device of a scan; arrays of it are stepped through by 744 bytes. */
typedef struct kvt_model_entry {
    kvt_device_info info;              /**< the record exactly as the device scan reported it */
    uint8_t         reserved[2];       /**< zero */
    kvt_model_type  model_type;        /**< 1 to 10; a scan never stores 0 */
    char            product_name[64];  /**< the product string, at most 63 characters */
} kvt_model_entry;

KVT_LAYOUT_CHECK(sizeof(kvt_model_entry) == 744, model_entry_size);
KVT_LAYOUT_CHECK(offsetof(kvt_model_entry, info) == 0, model_entry_info);
KVT_LAYOUT_CHECK(offsetof(kvt_model_entry, model_type) == 676, model_entry_model_type);
KVT_LAYOUT_CHECK(offsetof(kvt_model_entry, product_name) == 680, model_entry_product_name);

/** @brief Description of one parameter word of a model handle, 84 bytes (kvt_model_get_param_info()). */
typedef struct kvt_model_param_info {
    char     name[64];       /**< "Param_<index>" */
    uint32_t index;          /**< the parameter's index */
    uint32_t attributes[4];  /**< 0, 0, 0xFFFFFFFF, 0 */
} kvt_model_param_info;

KVT_LAYOUT_CHECK(sizeof(kvt_model_param_info) == 84, model_param_info_size);
KVT_LAYOUT_CHECK(offsetof(kvt_model_param_info, index) == 64, model_param_info_index);
KVT_LAYOUT_CHECK(offsetof(kvt_model_param_info, attributes) == 68, model_param_info_attributes);

/* The model layer keeps a table of the last scan (never cleared) and makes model handles. A
 * handle's parameter words live in memory only. */
#define KVT_MODEL_TABLE_SIZE     32   /**< @brief Most devices a scan keeps. */
#define KVT_MODEL_PARAM_COUNT    256  /**< @brief Parameter words of a handle with a device. */
#define KVT_MODEL_PAYLOAD_MAX    552  /**< @brief Largest payload kvt_model_send_usb_cmd() sends (one 576-byte frame). */

/** @brief Sets the model layer's initialised flag (needed by kvt_model_create() only); returns KVT_OK. */
KVT_API kvt_status kvt_model_init(void);
/** @brief Clears the model layer's initialised flag; the model table and the handles stay. */
KVT_API void kvt_model_cleanup(void);
/**
 * @brief Scans the maker's devices (kvt_device_scan_usb(), initialising the device access layer
 * itself) and keeps those of a known model, in scan order, up to *count (capacity in, entries
 * written out). A successful scan replaces the model table; a failed one leaves it.
 * @return KVT_OK (also with no entry); KVT_ERR_INVALID_PARAM for null pointers or *count <= 0;
 * KVT_ERR_USB_IO and the other statuses of kvt_device_scan_usb().
 */
KVT_API kvt_status kvt_model_scan_devices(kvt_model_entry *entries, int32_t *count);
/**
 * @brief Opens the device with a serial number (usb_serial, else serial_number, exactly) as a
 * model handle: looked for in the model table, else in a fresh scan. The handle holds the open
 * device, the model's display name, the serial number and #KVT_MODEL_PARAM_COUNT zero parameter
 * words, and closes the device when it is destroyed. The caller releases *handle with
 * kvt_model_destroy().
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null serial or handle; KVT_ERR_NOT_FOUND when no
 * scanned device has the serial number; KVT_ERR_NO_MEMORY; the statuses of kvt_model_scan_devices()
 * and kvt_device_open_usb() (KVT_ERR_USB_OPEN, KVT_ERR_USB_CLAIM, ...).
 */
KVT_API kvt_status kvt_model_open_by_sn(const char *serial, kvt_model_handle **handle);
/**
 * @brief Wraps a device the caller opened in a model handle named "Korvanta Device" (model 0, no
 * serial number). The device stays the caller's: close it after destroying the handle. Needs
 * kvt_model_init() (or kvt_comm_init()).
 * @return KVT_OK; KVT_ERR_NOT_READY before kvt_model_init(); KVT_ERR_INVALID_PARAM for null
 * arguments; KVT_ERR_NO_MEMORY.
 */
KVT_API kvt_status kvt_model_create(kvt_usb_device *device, kvt_model_handle **handle);
/**
 * @brief A handle carrying nothing but a serial number (at most 63 characters): no device, no
 * parameters. It serves the chip functions (kvt_tp7704_rtice_...), which need only the serial
 * number, and leaves the product's USB interface free.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null or empty serial or a null handle;
 * KVT_ERR_NO_MEMORY.
 */
KVT_API kvt_status kvt_model_create_sn_handle(const char *serial, kvt_model_handle **handle);
/**
 * @brief Releases a handle; a device that kvt_model_open_by_sn() opened is closed with it, a
 * caller's device is not. Null is ignored.
 */
KVT_API void kvt_model_destroy(kvt_model_handle *handle);
/**
 * @brief Copies the handle's display name into buf (bounded copy).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or buf_size <= 0.
 */
KVT_API kvt_status kvt_model_get_name(const kvt_model_handle *handle, char *buf, int32_t buf_size);
/**
 * @brief Copies the handle's serial number into buf (bounded copy; empty for kvt_model_create()).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or buf_size <= 0.
 */
KVT_API kvt_status kvt_model_get_sn(const kvt_model_handle *handle, char *buf, int32_t buf_size);
/**
 * @brief Reads parameter word index (in memory, no device traffic).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or an index not below the handle's
 * parameter count (every index of a serial-number handle).
 */
KVT_API kvt_status kvt_model_get_param(const kvt_model_handle *handle, uint32_t index,
                                       uint32_t *value);
/**
 * @brief Stores parameter word index (in memory only).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null handle or an index out of range.
 */
KVT_API kvt_status kvt_model_set_param(kvt_model_handle *handle, uint32_t index, uint32_t value);
/**
 * @brief Describes parameter word index in info (zero-filled first).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or an index out of range.
 */
KVT_API kvt_status kvt_model_get_param_info(const kvt_model_handle *handle, uint32_t index,
                                            kvt_model_param_info *info);
/** @brief Checks the handle and does nothing else: the parameters live in memory only. KVT_OK or KVT_ERR_INVALID_PARAM for null. */
KVT_API kvt_status kvt_model_refresh(kvt_model_handle *handle);
/** @brief Checks the handle and does nothing else, as kvt_model_refresh(). */
KVT_API kvt_status kvt_model_save(kvt_model_handle *handle);
/**
 * @brief Sends one command frame over the handle's device and reads the raw response (up to
 * #KVT_FRAME_SIZE bytes) into response, which must hold 576 bytes; *response_len receives the
 * byte count (its value on entry is ignored). payload may be null only with payload_len 0.
 * timeout_ms bounds the write and the read each (0: #KVT_USB_DEFAULT_TIMEOUT_MS). The response
 * is neither checked nor parsed.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers, a null payload with a length, or
 * payload_len above #KVT_MODEL_PAYLOAD_MAX (nothing is sent); KVT_ERR_NOT_READY for a handle
 * without a device; the status of the send or receive (KVT_ERR_USB_IO, also on time-out).
 */
KVT_API kvt_status kvt_model_send_usb_cmd(kvt_model_handle *handle, uint8_t command,
                                          const uint8_t *payload, uint16_t payload_len,
                                          uint8_t *response, int32_t *response_len,
                                          uint32_t timeout_ms);

/* ---------------------------------------------------------------------------------------------
 * Library lifecycle
 * ------------------------------------------------------------------------------------------- */
/**
 * @brief The whole-library init: kvt_utils_init(), kvt_device_init() and kvt_model_init(), in
 * that order; idempotent. It does not start libusb, the socket layer or the chip SDK (they start
 * on first use). The usual first call of a host.
 * @return KVT_OK; otherwise the first failing module's status, with nothing left initialised.
 */
KVT_API kvt_status kvt_comm_init(void);
/**
 * @brief Takes the layers down again (model, device access, utilities). Open devices, handles
 * and endpoints stay usable by their owners; libusb, the socket layer, the chip SDK, the model
 * table, the last-error text, the log level and the output handler are not touched.
 */
KVT_API void kvt_comm_cleanup(void);

/* ---------------------------------------------------------------------------------------------
 * Capture model: codec and firmware commands
 * ------------------------------------------------------------------------------------------- */
/* The capture model (model 10, "TP7704-4K") answers these command frames over a model handle
 * with a USB connection (kvt_model_open_by_sn() or kvt_model_create()). Each function is one
 * exchange of #KVT_CODEC_TIMEOUT_MS per transfer. Common results: KVT_ERR_INVALID_PARAM for a
 * null handle or record; KVT_ERR_NOT_READY for a handle without a device (a serial-number
 * handle); KVT_ERR_USB_IO when the send or the receive fails or times out. */
#define KVT_CODEC_TIMEOUT_MS         2000  /**< @brief Send and receive time-out of every capture model command. */
#define KVT_CODEC_CHANNEL_HEADPHONE  1     /**< @brief Codec channel: headphone output (volume steps). */
#define KVT_CODEC_CHANNEL_LINE       2     /**< @brief Codec channel: line output (volume steps). */
#define KVT_CODEC_CHANNEL_MIC        3     /**< @brief Codec channel: microphone input (gain index 0 to 7). */

/**
 * @brief Codec state as values, 40 bytes. Levels count 1.5 dB steps from 0 dB: level = 8 - step,
 * so step 0 is level 8 (+12.0 dB) and step 8 level 0 (0.0 dB).
 */
typedef struct kvt_tp7704_codec_volume {
    int32_t hp_level;     /**< headphone level in 1.5 dB steps from 0 dB */
    float   hp_db;        /**< headphone level in dB (kvt_tp7704_codec_raw_to_db() of the step) */
    int32_t hp_mute;      /**< 1 when the headphone output is muted, else 0 */
    int32_t line_level;   /**< line output level in 1.5 dB steps from 0 dB */
    float   line_db;      /**< line output level in dB */
    int32_t line_mute;    /**< 1 when the line output is muted, else 0 */
    int32_t mic_gain;     /**< microphone gain index (label: kvt_tp7704_mic_volume_str()) */
    float   mic_db;       /**< always 0.0 */
    int32_t mic_mute;     /**< 1 when the microphone is muted, else 0 */
    uint8_t mixer;        /**< codec mixer byte as received: bit i set = input i off */
    uint8_t reserved[3];  /**< zero */
} kvt_tp7704_codec_volume;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_codec_volume) == 40, codec_volume_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, line_level) == 12, codec_volume_line_level);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, mic_gain) == 24, codec_volume_mic_gain);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, mic_mute) == 32, codec_volume_mic_mute);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_codec_volume, mixer) == 36, codec_volume_mixer);

/** @brief Codec state with display texts, 76 bytes, zero-filled before it is filled. */
typedef struct kvt_tp7704_codec_parsed {
    int32_t hp_level;           /**< as in kvt_tp7704_codec_volume */
    float   hp_db;              /**< as in kvt_tp7704_codec_volume */
    char    hp_db_text[16];     /**< "%.1fdB" of hp_db, such as "-6.0dB" */
    uint8_t hp_mute;            /**< 1 or 0 */
    uint8_t reserved[3];        /**< zero */
    int32_t line_level;         /**< as in kvt_tp7704_codec_volume */
    float   line_db;            /**< as in kvt_tp7704_codec_volume */
    char    line_db_text[16];   /**< "%.1fdB" of line_db */
    uint8_t line_mute;          /**< 1 or 0 */
    uint8_t mic_gain;           /**< microphone gain index */
    char    mic_gain_text[16];  /**< its label, such as "+35dB" (kvt_tp7704_mic_volume_str()) */
    uint8_t mic_mute;           /**< 1 or 0 */
    uint8_t mixer_on[5];        /**< 1 = mixer input on (kvt_tp7704_mixer_parse()) */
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

/**
 * @brief Reads the codec state (#KVT_CMD_GET_CODEC_VOLUME) into volume.
 * @return KVT_OK; the common results above; KVT_ERR_BAD_RESPONSE for an answer shorter than
 * 13 bytes. volume is untouched on failure.
 */
KVT_API kvt_status kvt_tp7704_get_codec_volume(kvt_model_handle *handle,
                                               kvt_tp7704_codec_volume *volume);
/**
 * @brief Sets one channel's volume (#KVT_CMD_SET_CODEC_VOLUME): value is a volume step for
 * headphone and line, a gain index for the microphone; passed unchanged, the answer not examined.
 * @return KVT_OK or the common results above.
 */
KVT_API kvt_status kvt_tp7704_set_codec_volume(kvt_model_handle *handle, uint8_t channel,
                                               uint8_t value);
/**
 * @brief Mutes (mute 1) or unmutes (0) one channel (#KVT_CMD_SET_CODEC_MUTE); bytes passed
 * unchanged.
 * @return KVT_OK or the common results above.
 */
KVT_API kvt_status kvt_tp7704_set_codec_mute(kvt_model_handle *handle, uint8_t channel,
                                             uint8_t mute);
/**
 * @brief Changes mixer inputs (#KVT_CMD_SET_CODEC_MIXER): mask selects the bits to change, value
 * gives their new state (set bit = input off); kvt_tp7704_mixer_build() makes the pair.
 * @return KVT_OK or the common results above.
 */
KVT_API kvt_status kvt_tp7704_set_codec_mixer(kvt_model_handle *handle, uint8_t mask,
                                              uint8_t value);
/**
 * @brief Returns the codec to its factory settings (#KVT_CMD_FACTORY_RESET_CODEC).
 * @return KVT_OK or the common results above.
 */
KVT_API kvt_status kvt_tp7704_factory_reset_codec(kvt_model_handle *handle);
/**
 * @brief Reads the five firmware versions and the control flag (#KVT_CMD_GET_VERSION_INFO).
 * @return KVT_OK; the common results above; KVT_ERR_BAD_RESPONSE for an answer shorter than
 * 28 bytes; KVT_ERR_INVALID_PARAM also for an answer without the response magic.
 */
KVT_API kvt_status kvt_tp7704_get_version_info(kvt_model_handle *handle, kvt_version_info *info);
/**
 * @brief Sets the headphone volume to the step nearest db (kvt_tp7704_codec_db_to_raw(),
 * saturating: +20 dB gives step 0).
 * @return As kvt_tp7704_set_codec_volume(); KVT_ERR_INVALID_PARAM for a db that is not a
 * number, without any exchange.
 */
KVT_API kvt_status kvt_tp7704_set_hp_volume_db(kvt_model_handle *handle, float db);
/** @brief Sets the line output volume to the step nearest db. @return As kvt_tp7704_set_hp_volume_db(). */
KVT_API kvt_status kvt_tp7704_set_line_volume_db(kvt_model_handle *handle, float db);
#define KVT_TP7704_MIC_GAIN_COUNT 8  /**< @brief Microphone gain indexes, from 0. */
/**
 * @brief Sets the microphone gain index 0 to 7.
 * @return As kvt_tp7704_set_codec_volume(); KVT_ERR_INVALID_PARAM for 8 or more, without any
 * exchange.
 */
KVT_API kvt_status kvt_tp7704_set_mic_volume(kvt_model_handle *handle, uint8_t gain_index);
/**
 * @brief Reads the codec state with display texts into parsed (zero-filled first, so all zero
 * after a failure).
 * @return As kvt_tp7704_get_codec_volume().
 */
KVT_API kvt_status kvt_tp7704_get_codec_parsed(kvt_model_handle *handle,
                                               kvt_tp7704_codec_parsed *parsed);

/* ---------------------------------------------------------------------------------------------
 * Capture model: chip SDK loader, connections and feature calls
 * ------------------------------------------------------------------------------------------- */

/* The capture chip is driven through the chip vendor's SDK, loaded at run time by the first open
 * (RTICE_SDK_x64.dll on Windows, libRTICE_SDK_x64.so on Linux; looked for beside this library,
 * then beside the program, then through the system's search) and never unloaded: it stays loaded
 * until the process ends, whatever clean-up the host calls. The SDK has a single port: the
 * feature calls act on the port the last open selected, and test their model handle only for
 * null (a handle from kvt_model_create_sn_handle() serves, and leaves the product's USB
 * interface free). No kvt_comm_init() is needed.
 *
 * The loader and the connections write "[RTICE] ..." trace lines to standard output (or the
 * output handler), unfiltered by the log level. Common results of every feature call, in the
 * order they are tested: KVT_ERR_NOT_READY while the SDK is not loaded (nothing is called);
 * KVT_ERR_INVALID_PARAM for a null handle, a null pointer or a value out of range;
 * KVT_ERR_CHIP_SDK when the SDK reports failure or lacks the entry point. On failure an out value
 * is not written (a buffer the SDK fills itself may hold partial data). */

/**
 * @brief Opens the chip port for the handle's serial number, as kvt_tp7704_rtice_open_by_sn():
 * when the port is open for that serial number already, nothing is done; otherwise the port is
 * selected and opened for it again.
 * @return As kvt_tp7704_rtice_open_by_sn(); KVT_ERR_INVALID_PARAM for a null handle.
 */
KVT_API kvt_status kvt_tp7704_rtice_open(kvt_model_handle *handle);
/**
 * @brief Loads the SDK if needed, then initialises it, selects the port of the product with the
 * serial number (trailing blanks and control characters removed, at most 63 characters; up to
 * five tries, 500 ms apart) and opens it, and registers the serial number (up to 16 are kept).
 * When the port is open for that serial number already, the open does nothing and returns
 * KVT_OK; a port shut by a close or selected for another serial number is selected and opened
 * again.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null serial or one that is empty once cleaned;
 * KVT_ERR_CHIP_SDK when the SDK is found nowhere, lacks a core entry point, or fails to
 * initialise, select or open the port (the trace lines say which).
 */
KVT_API kvt_status kvt_tp7704_rtice_open_by_sn(const char *serial);
/**
 * @brief Unregisters the handle's serial number and, with the SDK loaded, closes the SDK's port
 * (even when other serial numbers stay registered). A null handle unregisters nothing.
 */
KVT_API void kvt_tp7704_rtice_close(kvt_model_handle *handle);
/** @brief 1 when the SDK's port is open for the handle's serial number, exactly as the handle holds it, else 0. */
KVT_API int32_t kvt_tp7704_rtice_is_open(kvt_model_handle *handle);

/* Text reads: text is the caller's buffer of size bytes (size <= 0 is refused); on success its
 * last byte (size - 1) is always NUL. */
/** @brief The chip's customer version text (at most 128 characters, cut to size - 1; the rest of the buffer NUL). */
KVT_API kvt_status kvt_tp7704_rtice_get_customer_version(kvt_model_handle *handle, char *text, int32_t size);
/** @brief The USB product string (iProduct) the chip reports. */
KVT_API kvt_status kvt_tp7704_rtice_get_usb_iproduct(kvt_model_handle *handle, char *text, int32_t size);
/** @brief The name of the chip's video (UVC) function. */
KVT_API kvt_status kvt_tp7704_rtice_get_uvc_name(kvt_model_handle *handle, char *text, int32_t size);
/** @brief The name of the chip's audio (UAC) function. */
KVT_API kvt_status kvt_tp7704_rtice_get_uac_name(kvt_model_handle *handle, char *text, int32_t size);
/** @brief The name of the chip's second audio output (UAC OUT2). */
KVT_API kvt_status kvt_tp7704_rtice_get_uac_out2_name(kvt_model_handle *handle, char *text, int32_t size);
/** @brief The name of the chip's audio input (UAC IN). */
KVT_API kvt_status kvt_tp7704_rtice_get_uac_in_name(kvt_model_handle *handle, char *text, int32_t size);

struct kvt_tp7704_timing_info;
/**
 * @brief The timing of the HDMI input, unpacked from the chip's packed form into timing (the
 * record is defined with the video formatting below).
 */
KVT_API kvt_status kvt_tp7704_rtice_get_hdmirx_timing(kvt_model_handle *handle,
                                                      struct kvt_tp7704_timing_info *timing);

#define KVT_TP7704_GAIN_MIN (-72)  /**< @brief Lowest audio gain a setter accepts. */
#define KVT_TP7704_GAIN_MAX 30     /**< @brief Highest audio gain a setter accepts. */
/** @brief Reads the HDMI / DP receiver's audio gain. */
KVT_API kvt_status kvt_tp7704_rtice_get_hdmidprx_gain(kvt_model_handle *handle, int16_t *gain);
/** @brief Sets the HDMI / DP receiver's audio gain; outside #KVT_TP7704_GAIN_MIN..#KVT_TP7704_GAIN_MAX: KVT_ERR_INVALID_PARAM. */
KVT_API kvt_status kvt_tp7704_rtice_set_hdmidprx_gain(kvt_model_handle *handle, int16_t gain);
/** @brief Reads the USB audio (UAC) gain. */
KVT_API kvt_status kvt_tp7704_rtice_get_uac_gain(kvt_model_handle *handle, int16_t *gain);
/** @brief Sets the USB audio gain; outside #KVT_TP7704_GAIN_MIN..#KVT_TP7704_GAIN_MAX: KVT_ERR_INVALID_PARAM. */
KVT_API kvt_status kvt_tp7704_rtice_set_uac_gain(kvt_model_handle *handle, int16_t gain);

/* Audio mixer source masks: bits 0x0001 ADC, 0x0002 I2S IN, 0x0004 SPDIF, 0x0008 UAC
 * (kvt_tp7704_mixer_src_to_str()). Any mask is passed on. */
/** @brief Reads the sources mixed into the I2S output. */
KVT_API kvt_status kvt_tp7704_rtice_get_i2sout_mixer_src(kvt_model_handle *handle, uint16_t *mask);
/** @brief Sets the sources mixed into the I2S output. */
KVT_API kvt_status kvt_tp7704_rtice_set_i2sout_mixer_src(kvt_model_handle *handle, uint16_t mask);
/** @brief Reads the sources mixed into the second USB audio output. */
KVT_API kvt_status kvt_tp7704_rtice_get_uacout2_mixer_src(kvt_model_handle *handle, uint16_t *mask);
/** @brief Sets the sources mixed into the second USB audio output. */
KVT_API kvt_status kvt_tp7704_rtice_set_uacout2_mixer_src(kvt_model_handle *handle, uint16_t mask);

/** @brief Reads the chip's EDID mode (chip numbering, kvt_tp7704_edid_mode_name()). */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_mode(kvt_model_handle *handle, uint32_t *mode);
/** @brief Sets the chip's EDID mode; any value is passed on (kvt_tp7704_edid_mode_ui_to_rtice() maps the user's choice). */
KVT_API kvt_status kvt_tp7704_rtice_set_edid_mode(kvt_model_handle *handle, uint32_t mode);
/** @brief Reads the colour range of one selector (passed unchanged; names: kvt_tp7704_color_range_get_name()). */
KVT_API kvt_status kvt_tp7704_rtice_get_color_range(kvt_model_handle *handle, uint8_t selector, uint8_t *range);
/**
 * @brief Sets the colour range on selector 0 and then on selector 1 (names:
 * kvt_tp7704_color_range_set_name()); when the first fails the second is not tried.
 */
KVT_API kvt_status kvt_tp7704_rtice_set_color_range(kvt_model_handle *handle, uint8_t range);

/* EDIDs: reads need a buffer of at least 512 bytes and always transfer 512; writes take 128,
 * 256, 384 or 512 bytes (any other size is refused). Flash tables 0 to 5 hold EDIDs; a higher
 * table number is refused. */
#define KVT_TP7704_EDID_READ_SIZE 512  /**< @brief Bytes every EDID read transfers (and the smallest buffer it accepts). */
/** @brief Reads the EDID the receiver offers on its DDC channel (512 bytes). */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_ddc_rx(kvt_model_handle *handle, uint8_t *edid, int32_t size);
/** @brief Sets the EDID the receiver offers on its DDC channel. */
KVT_API kvt_status kvt_tp7704_rtice_set_edid_ddc_rx(kvt_model_handle *handle, const uint8_t *edid, int32_t size);
/** @brief Reads flash EDID table 0 to 5 (512 bytes). */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_flash_table(kvt_model_handle *handle, uint8_t table,
                                                         uint8_t *edid, int32_t size);
/** @brief Writes flash EDID table 0 to 5 (without touching its name; see kvt_tp7704_rtice_import_edid_flash()). */
KVT_API kvt_status kvt_tp7704_rtice_set_edid_flash_table(kvt_model_handle *handle, uint8_t table,
                                                         const uint8_t *edid, int32_t size);
/** @brief Reads which flash EDID table is the default (written by the SDK). */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_flash_default(kvt_model_handle *handle, uint8_t *table);
/** @brief Chooses the default flash EDID table; any value is passed on. */
KVT_API kvt_status kvt_tp7704_rtice_set_edid_flash_default(kvt_model_handle *handle, uint8_t table);

#define KVT_TP7704_CUSTOMER_AREA_SIZE 32  /**< @brief Size of the customer proprietary flash area. */
/**
 * @brief Reads the 32-byte customer proprietary flash area raw (it holds the configuration block
 * of kvt_tp7704_rtice_get_config_data()); size must be at least 32.
 */
KVT_API kvt_status kvt_tp7704_rtice_get_customer_proprietary(kvt_model_handle *handle, uint8_t *area,
                                                             int32_t size);
/** @brief Writes the whole area raw, replacing the configuration block; size must be exactly 32. */
KVT_API kvt_status kvt_tp7704_rtice_set_customer_proprietary(kvt_model_handle *handle, const uint8_t *area,
                                                             int32_t size);

/** @brief Returns the chip to its factory defaults. */
KVT_API kvt_status kvt_tp7704_rtice_restore_to_default(kvt_model_handle *handle);

/* ---------------------------------------------------------------------------------------------
 * Capture model: EDID flash slots, configuration data and full restore
 * ------------------------------------------------------------------------------------------- */

/* Through the chip SDK, on the port of the last chip open, with the common results of the feature
 * calls above (KVT_ERR_NOT_READY, KVT_ERR_INVALID_PARAM, KVT_ERR_CHIP_SDK). The library keeps two
 * checked blocks in the chip's flash: the EDID name list (flash table 6) and the configuration
 * block (the customer proprietary area). */

#define KVT_TP7704_EDID_SLOT_COUNT     6   /**< @brief EDID slots (flash tables 0 to 5), each named in the name list. */
#define KVT_TP7704_EDID_NAME_SIZE      32  /**< @brief Bytes of one name field; as read at most 31 characters and a NUL. */
/** @brief Bytes of the caller's name list: six fields of #KVT_TP7704_EDID_NAME_SIZE, field i naming slot i. */
#define KVT_TP7704_EDID_NAME_LIST_SIZE (KVT_TP7704_EDID_SLOT_COUNT * KVT_TP7704_EDID_NAME_SIZE)
#define KVT_TP7704_EDID_SLOT_AUTO      255 /**< @brief Slot argument of an import that asks for the first free slot among 1 to 5. */

/**
 * @brief Reads the EDID name list into names (#KVT_TP7704_EDID_NAME_LIST_SIZE bytes). An empty
 * field marks a free slot.
 * @return KVT_OK, also for a list whose block fails its checksum on two reads in a row, which
 * reads as six empty names; KVT_ERR_BAD_RESPONSE for a block without its start byte (names untouched); the common
 * results.
 */
KVT_API kvt_status kvt_tp7704_rtice_get_edid_flash_name_list(kvt_model_handle *handle, char *names);
/**
 * @brief Writes the name list (six 32-byte fields; each up to its first NUL, at most 32 bytes)
 * as a checked block.
 * @return KVT_OK or the common results.
 */
KVT_API kvt_status kvt_tp7704_rtice_set_edid_flash_name_list(kvt_model_handle *handle, const char *names);
/**
 * @brief Writes an EDID (128, 256, 384 or 512 bytes) into a slot and names it there (name: null
 * for no name, else at most 31 characters). slot 0 to 5, or #KVT_TP7704_EDID_SLOT_AUTO for the
 * first unnamed slot among 1 to 5; chosen_slot (may be null) receives the slot written. Only the
 * slot's own name field changes: the other names and every other byte of the name list stay as
 * read. Not undone: when the name-list write fails, the slot keeps the new EDID under its old
 * name.
 * @return KVT_OK; KVT_ERR_NO_FREE_SLOT when asked to choose and slots 1 to 5 are all named;
 * KVT_ERR_INVALID_PARAM for a null handle or edid, a bad size, a slot above 5 (other than
 * 255) or a name of 32 characters or more; KVT_ERR_BAD_RESPONSE from the name-list read; the
 * common results.
 */
KVT_API kvt_status kvt_tp7704_rtice_import_edid_flash(kvt_model_handle *handle, uint8_t slot, const char *name,
                                                      const uint8_t *edid, uint32_t edid_size,
                                                      uint8_t *chosen_slot);
/**
 * @brief Reads a slot's 512 bytes into buffer (size at least 512); edid_length (may be null)
 * receives the EDID's size from its extension count (byte 126), at most 512.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers, a small buffer or a slot above 5; the
 * common results.
 */
KVT_API kvt_status kvt_tp7704_rtice_export_edid_flash(kvt_model_handle *handle, uint8_t slot, uint8_t *buffer,
                                                      int32_t size, uint32_t *edid_length);

/** @brief Most bytes of configuration data the checked block in the customer proprietary area holds. */
#define KVT_TP7704_CONFIG_DATA_MAX 27
/**
 * @brief Reads the configuration data: min(size, 27) bytes of the block's data field
 * (zero-padded; the block does not record how many were written) into data, their count into
 * data_length and the block's version into version (both may be null).
 * @return KVT_OK; KVT_ERR_BAD_RESPONSE for a block without its start byte or with a wrong
 * checksum; KVT_ERR_INVALID_PARAM for a null handle or data or size <= 0; the common results.
 */
KVT_API kvt_status kvt_tp7704_rtice_get_config_data(kvt_model_handle *handle, uint8_t *data, int32_t size,
                                                    uint32_t *data_length, uint16_t *version);
/**
 * @brief Writes length bytes (1 to 27) of configuration data as a checked block, replacing the
 * whole customer proprietary area.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or a length outside 1..27; the common
 * results.
 */
KVT_API kvt_status kvt_tp7704_rtice_set_config_data(kvt_model_handle *handle, const uint8_t *data,
                                                    int32_t length);

/**
 * @brief Full restore of the capture model, in this order: the chip's defaults, the codec reset
 * over the handle's USB connection (kvt_tp7704_factory_reset_codec()), then the factory
 * configuration data (0, 0). The handle needs a device and the chip port must be open.
 * @return KVT_OK; the status of the first step that fails (later steps are not run, nothing is
 * undone): KVT_ERR_NOT_READY or KVT_ERR_CHIP_SDK from the chip, the exchange's status from the
 * codec reset; KVT_ERR_INVALID_PARAM for a null handle.
 */
KVT_API kvt_status kvt_tp7704_full_restore(kvt_model_handle *handle);

/* ---------------------------------------------------------------------------------------------
 * Capture model: audio value conversions
 * ------------------------------------------------------------------------------------------- */
/* Pure conversions, no init, no state; they saturate instead of failing. */
/** @brief dB of a codec volume step: step 0 is +12.0 dB, each further step 1.5 dB lower. */
KVT_API float kvt_tp7704_codec_raw_to_db(uint8_t step);
/** @brief Nearest volume step of db (halves upward), saturating at 0 and 255; not-a-number gives 0. */
KVT_API uint8_t kvt_tp7704_codec_db_to_raw(float db);
/** @brief Microphone gain label for index 0..7 ("Bypass", "+20dB", ...); "Unknown" otherwise. Constant text. */
KVT_API const char *kvt_tp7704_mic_volume_str(uint8_t index);
#define KVT_TP7704_MIXER_INPUT_COUNT  5  /**< @brief Codec mixer inputs, from bit 0. */
#define KVT_TP7704_MIXER_SOURCE_COUNT 4  /**< @brief Named chip mixer sources, from bit 0. */
/**
 * @brief Splits the codec mixer byte (bits 0..4 are inputs 0..4, a set bit means the input is
 * off) into flags: five bytes, 1 for on. Null flags are ignored.
 */
KVT_API void kvt_tp7704_mixer_parse(uint8_t mixer, uint8_t *flags);
/**
 * @brief Change pair for kvt_tp7704_set_codec_mixer() from five on/off flags: mask 0x1F, value
 * with the bits of the inputs that are off. Null pointers are ignored.
 */
KVT_API void kvt_tp7704_mixer_build(const uint8_t *flags, uint8_t *mask, uint8_t *value);
/** @brief Change pair for the given bit(s): mask = bit, value = 0 when on, bit when off. Null pointers are ignored. */
KVT_API void kvt_tp7704_mixer_build_single(uint8_t bit, uint8_t on, uint8_t *mask, uint8_t *value);
/**
 * @brief Joins the names of the set source bits (0x0001 "ADC", 0x0002 "I2S IN", 0x0004 "SPDIF",
 * 0x0008 "UAC") with ", " into buf by bounded formatting.
 * @return The whole text's length (buf_size or more when it was cut); 0 for a null buf or
 * buf_size <= 0.
 */
KVT_API int32_t kvt_tp7704_mixer_src_to_str(uint16_t mask, char *buf, int32_t buf_size);
/** @brief 1 when mask and sources share a bit, else 0. */
KVT_API int32_t kvt_tp7704_mixer_src_has(uint16_t mask, uint16_t sources);

/* ---------------------------------------------------------------------------------------------
 * Capture model: video and version formatting
 * ------------------------------------------------------------------------------------------- */
/** @brief The capture chip's input timing record, 48 bytes, little-endian. The aux_N members are timing
 * values at offset N that the chip reports and the library carries without interpreting. */
typedef struct kvt_tp7704_timing_info {
    uint8_t  interlaced;      /**< non-zero: interlaced scan */
    uint8_t  aux_1;           /**< 3-bit timing value at offset 1, carried uninterpreted */
    uint8_t  aux_2;           /**< 2-bit timing value at offset 2, carried uninterpreted */
    uint8_t  aux_3;           /**< 2-bit timing value at offset 3, carried uninterpreted */
    uint8_t  vrr_type;        /**< variable refresh type (named in kvt_tp7704_timing_text::vrr) */
    uint8_t  reserved_5;      /**< padding, not written */
    uint16_t aux_6;           /**< timing value at offset 6, carried uninterpreted */
    uint16_t aux_8;           /**< timing value at offset 8, carried uninterpreted */
    uint16_t v_active;        /**< picture height in lines */
    uint16_t h_active;        /**< picture width in pixels */
    uint16_t aux_14;          /**< timing value at offset 14, carried uninterpreted */
    uint16_t aux_16;          /**< timing value at offset 16, carried uninterpreted */
    uint16_t refresh;         /**< frame rate in hundredths of a hertz */
    uint16_t aux_20;          /**< timing value at offset 20, carried uninterpreted */
    uint8_t  hdr_type;        /**< HDR type: 0 SDR, 0x01 HDR10, 0x11 HLG, 0x20 HDR10+, 0x30 Dolby Vision */
    uint8_t  reserved_23;     /**< padding, not written */
    uint16_t aux_24;          /**< timing value at offset 24, carried uninterpreted */
    uint16_t aux_26;          /**< timing value at offset 26, carried uninterpreted */
    uint8_t  port_type;       /**< input port type (named in kvt_tp7704_timing_text::port) */
    uint8_t  bit_depth;       /**< colour depth index (named in kvt_tp7704_timing_text::bit_depth) */
    uint8_t  color_format;    /**< colour format index (named in kvt_tp7704_timing_text::color_format) */
    uint8_t  color_range;     /**< colour range index (kvt_tp7704_timing_color_range_name()) */
    uint8_t  aux_32;          /**< timing value at offset 32, carried uninterpreted */
    uint8_t  aux_33;          /**< timing value at offset 33, carried uninterpreted */
    uint8_t  hdcp;            /**< HDCP state (named in kvt_tp7704_timing_text::hdcp) */
    uint8_t  reserved_35;     /**< padding, not written */
    uint16_t aux_36;          /**< timing value at offset 36, carried uninterpreted */
    uint8_t  reserved_38[2];  /**< padding, not written */
    uint32_t aux_40;          /**< timing value at offset 40, carried uninterpreted */
    uint32_t aux_44;          /**< timing value at offset 44, carried uninterpreted */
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

/** @brief The timing as display texts, 313 bytes; every member but scan is NUL-terminated. */
typedef struct kvt_tp7704_timing_text {
    char resolution[32];    /**< "%ux%u": width x height */
    char scan;              /**< 'i' or 'p', no terminator */
    char refresh[16];       /**< "59.94", "60" */
    char color_format[16];  /**< colour format name */
    char bit_depth[16];     /**< colour depth name */
    char color_range[16];   /**< colour range name */
    char hdr[32];           /**< HDR name ("Unknown HDR" for an unnamed type) */
    char port[16];          /**< input port name */
    char hdcp[16];          /**< HDCP state name */
    char vrr[24];           /**< variable refresh name */
    char summary[128];      /**< e.g. "3840x2160p59.94 YUV420 10bit Limit" */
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

/** @brief The configuration record kept in the chip's flash; both bytes are carried uninterpreted. */
typedef struct kvt_tp7704_config_record {
    uint8_t byte0;  /**< first configuration byte (its colour range: kvt_tp7704_config_cr_name()) */
    uint8_t byte1;  /**< second configuration byte */
} kvt_tp7704_config_record;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_config_record) == 2, tp7704_config_record_size);
KVT_LAYOUT_CHECK(offsetof(kvt_tp7704_config_record, byte1) == 1, tp7704_config_record_byte1);

/** @brief A four-part version number, most significant part first. */
typedef struct kvt_tp7704_version_record {
    uint8_t part[4];  /**< the four parts, most significant first */
} kvt_tp7704_version_record;

KVT_LAYOUT_CHECK(sizeof(kvt_tp7704_version_record) == 4, tp7704_version_record_size);

#define KVT_TP7704_EDID_UI_MODE_COUNT 3  /**< @brief User EDID modes, from 0. */
/* EDID modes: the chip has five (0 "Default", 1 "Follow TX", 2 "Follow USB", 3 "Undefined",
 * 4 "Mixed"); users choose from three (0 "Auto" = chip 4, 1 "Bypass" = chip 1,
 * 2 "Pre-saved" = chip 0). Unmapped values go to chip mode 4 and user mode 0. The lookups below
 * are pure: no init, constant texts owned by the library, "Unknown" outside their tables. */
/** @brief The chip EDID mode for a user's choice (0 Auto, 1 Bypass, 2 Pre-saved); others give 4. */
KVT_API int32_t kvt_tp7704_edid_mode_ui_to_rtice(int32_t ui_mode);
/** @brief The user's choice for a chip EDID mode (4 Auto, 1 Bypass, 0 Pre-saved); others give 0. */
KVT_API int32_t kvt_tp7704_edid_mode_rtice_to_ui(int32_t chip_mode);
/** @brief Name of a chip EDID mode ("Default", "Follow TX", ...). */
KVT_API const char *kvt_tp7704_edid_mode_name(uint32_t chip_mode);
/** @brief Name of a user EDID choice ("Auto", "Bypass", "Pre-saved"). */
KVT_API const char *kvt_tp7704_edid_mode_ui_name(int32_t ui_mode);

/**
 * @brief Fills text from timing (zero-filled first): resolution, scan letter, refresh rate, the
 * names of the indexes and a one-line summary.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null timing or text.
 */
KVT_API kvt_status kvt_tp7704_format_timing(const kvt_tp7704_timing_info *timing,
                                            kvt_tp7704_timing_text *text);
/** @brief Name of the timing record's color_range index ("Default", "Limit", "Full"). */
KVT_API const char *kvt_tp7704_timing_color_range_name(uint8_t range);
#define KVT_TP7704_COLOR_RANGE_SET_COUNT 5  /**< @brief Colour ranges a set names, from 0. */
/**
 * @brief Name of a colour range as given to kvt_tp7704_rtice_set_color_range() (0 "AUTO",
 * 1 "LIMIT", 2 "FULL", 3 "EXPAND", 4 "SHRINK"). The same number names another range when read
 * back.
 */
KVT_API const char *kvt_tp7704_color_range_set_name(uint8_t range);
/**
 * @brief Name of a colour range as read by kvt_tp7704_rtice_get_color_range() (0 "LIMIT",
 * 1 "FULL", 2 "EXPAND", 3 "SHRINK").
 */
KVT_API const char *kvt_tp7704_color_range_get_name(uint8_t range);

/**
 * @brief Reads the configuration record from data (length at least 2; only the first two bytes
 * are used), as kvt_tp7704_rtice_get_config_data() returns it.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or a length below 2.
 */
KVT_API kvt_status kvt_tp7704_parse_config_data(const uint8_t *data, int32_t length,
                                                kvt_tp7704_config_record *config);
/**
 * @brief Writes the record's two bytes to data and 2 to *length, ready for
 * kvt_tp7704_rtice_set_config_data().
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers.
 */
KVT_API kvt_status kvt_tp7704_build_config_data(const kvt_tp7704_config_record *config,
                                                uint8_t *data, int32_t *length);
/** @brief Name of the configuration record's colour range: 0 "Bypass", 1 "Limited", 2 "Full". */
KVT_API const char *kvt_tp7704_config_cr_name(uint8_t range);

/**
 * @brief Formats "V%d.%d.%d.%d", or "V%d.%d.%d" when the fourth number is 0, into buf, cut to
 * size - 1 characters.
 * @return The whole text's length; 0 for null arguments or size <= 0.
 */
KVT_API int32_t kvt_tp7704_format_version(const kvt_tp7704_version_record *version, char *buf,
                                          int32_t size);

/* ---------------------------------------------------------------------------------------------
 * Framed network packet codec
 * ------------------------------------------------------------------------------------------- */
/* A framed packet for UDP: the header below, then 0 to 1024 bytes of payload. Pure functions:
 * no init, no state. */
/** @brief The 10-byte header of a network packet, byte for byte as on the wire. */
typedef struct kvt_packet_header {
    uint8_t  sync[2];   /**< AA 55 */
    uint8_t  version;   /**< 1 */
    uint8_t  command;   /**< the command's low byte */
    uint16_t length;    /**< payload length, 0 to 1024 */
    uint16_t sequence;  /**< the caller's sequence number */
    uint16_t crc;       /**< CRC-16/IBM-3740 of the payload; 0 without payload */
} kvt_packet_header;

KVT_LAYOUT_CHECK(sizeof(kvt_packet_header) == 10, packet_header_size);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, version) == 2, packet_header_version);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, command) == 3, packet_header_command);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, length) == 4, packet_header_length);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, sequence) == 6, packet_header_sequence);
KVT_LAYOUT_CHECK(offsetof(kvt_packet_header, crc) == 8, packet_header_crc);

/** @brief Has no effect; the codec keeps no state. */
KVT_API void kvt_packet_init(void);
/**
 * @brief Builds a packet for command (its low byte is sent) with payload_len bytes of payload
 * (payload may be null only when payload_len is 0) into out. *out_len: the buffer's capacity
 * in, the packet's length (payload_len + 10) out.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null out or out_len, payload_len outside 0..1024,
 * a capacity below payload_len + 10, or a null payload with a length.
 */
KVT_API kvt_status kvt_packet_pack(uint32_t command, const uint8_t *payload, int32_t payload_len,
                                   uint8_t *out, int32_t *out_len, uint16_t sequence);
/**
 * @brief Splits a packet into header and payload. packet_len must equal the length field + 10.
 * *payload_len: the payload buffer's capacity in, the payload's length out (payload may be null
 * for an empty one). header keeps the first 10 bytes even on failure. The CRC is not checked:
 * call kvt_packet_verify_crc() for that.
 * @return KVT_OK; KVT_ERR_VERSION for a version byte other than 1; KVT_ERR_INVALID_PARAM for
 * null pointers, fewer than 10 bytes, a wrong sync, a length that disagrees with packet_len, or
 * a payload buffer too small.
 */
KVT_API kvt_status kvt_packet_unpack(const uint8_t *packet, int32_t packet_len,
                                     kvt_packet_header *header, uint8_t *payload,
                                     int32_t *payload_len);
/** @brief 1 when the payload's CRC matches the header (always for an empty payload), else 0 (also for a null or short packet). */
KVT_API int32_t kvt_packet_verify_crc(const uint8_t *packet, int32_t packet_len);
/** @brief CRC-16/IBM-3740 of len bytes; 0xFFFF for null data or len <= 0. */
KVT_API uint16_t kvt_packet_calc_crc(const uint8_t *data, int32_t len);
/** @brief Index of the first AA 55 pair in len bytes, or -1. */
KVT_API int32_t kvt_packet_find_sync(const uint8_t *data, int32_t len);

/* ---------------------------------------------------------------------------------------------
 * UDP endpoint
 * ------------------------------------------------------------------------------------------- */
/**
 * @brief A UDP endpoint for one peer, opaque: a dotted-decimal IPv4 address and a UDP port. Names
 * are not resolved: a host text of any other form is refused by send and matches no datagram in
 * receive. Made by kvt_udp_create(), released by kvt_udp_destroy(). Platform failures write a
 * line to standard error ("UDP send failed", ...) and give KVT_ERR_NETWORK.
 */
typedef struct kvt_udp kvt_udp;

/**
 * @brief Starts the platform's socket layer once per process; kvt_udp_create() and
 * kvt_ccp_init() start it too.
 * @return KVT_OK, also when it is started; KVT_ERR_NETWORK when it cannot start.
 */
KVT_API kvt_status kvt_udp_phy_init(void);
/** @brief Stops the socket layer when it was started; open endpoints are not looked at (destroy them first). */
KVT_API void kvt_udp_phy_cleanup(void);

/**
 * @brief Makes an unconnected endpoint for host (at most 63 characters kept) and port, starting
 * the socket layer. The caller releases *out_udp with kvt_udp_destroy().
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null host or out_udp; KVT_ERR_NETWORK when the
 * socket layer cannot start; KVT_ERR_NO_MEMORY.
 */
KVT_API kvt_status kvt_udp_create(const char *host, uint16_t port, kvt_udp **out_udp);
/** @brief Disconnects a connected endpoint, then releases it. Ignores null. */
KVT_API void kvt_udp_destroy(kvt_udp *udp);
/**
 * @brief Opens the endpoint's socket; an endpoint that is connected already stays as it is.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null; KVT_ERR_NETWORK when no socket can be made.
 */
KVT_API kvt_status kvt_udp_connect(kvt_udp *udp);
/** @brief Closes the endpoint's socket; null or an unconnected endpoint is ignored. */
KVT_API void kvt_udp_disconnect(kvt_udp *udp);
/**
 * @brief Sends len bytes as one datagram to the peer. reserved is ignored.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null udp or data, len <= 0, or a host that is no
 * IPv4 address; KVT_ERR_NOT_READY for an unconnected endpoint; KVT_ERR_NETWORK when the send
 * fails (the endpoint stays connected).
 */
KVT_API kvt_status kvt_udp_send(kvt_udp *udp, const uint8_t *data, int32_t len, int32_t reserved);
/**
 * @brief Waits for one datagram from the peer's address and port; datagrams from anywhere else
 * are dropped. *len: in, the buffer's capacity; out, the datagram's size. timeout_ms above 0
 * bounds the whole call and is kept for later calls with timeout_ms of 0 or less; before any
 * positive time-out the call waits without limit.
 * @return KVT_OK; KVT_ERR_TIMEOUT when no datagram of the peer came in time (no line written);
 * KVT_ERR_INVALID_PARAM for null pointers or a capacity <= 0; KVT_ERR_NOT_READY for an
 * unconnected endpoint; KVT_ERR_NETWORK when the receive fails or the peer's datagram is longer
 * than the buffer.
 */
KVT_API kvt_status kvt_udp_receive(kvt_udp *udp, uint8_t *buffer, int32_t *len, int32_t timeout_ms);

/* ---------------------------------------------------------------------------------------------
 * Control client
 * ------------------------------------------------------------------------------------------- */
/**
 * @brief A control client, opaque: a connection state and a heartbeat interval. Nothing here
 * sends, receives, schedules or keeps a callback yet, and no operation connects a client. Made by
 * kvt_ccp_create(), released by kvt_ccp_destroy().
 */
typedef struct kvt_ccp kvt_ccp;

/**
 * @brief Starts the client layer and the socket layer (kvt_udp_phy_init()); clients can be
 * created only afterwards; idempotent.
 * @return KVT_OK; KVT_ERR_NETWORK when the socket layer cannot start (the layer stays down).
 */
KVT_API kvt_status kvt_ccp_init(void);
/** @brief Stops the client layer and the socket layer (kvt_udp_phy_cleanup(), for every endpoint of the process). */
KVT_API void kvt_ccp_cleanup(void);

/**
 * @brief Makes an unconnected client; reserved is not examined. The caller releases it with
 * kvt_ccp_destroy().
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null out_client; KVT_ERR_NOT_READY before
 * kvt_ccp_init(); KVT_ERR_NO_MEMORY.
 */
KVT_API kvt_status kvt_ccp_create(const void *reserved, kvt_ccp **out_client);
/** @brief Releases a client; null is ignored. */
KVT_API void kvt_ccp_destroy(kvt_ccp *client);
/**
 * @brief Checks the client; command, data and len are not examined and nothing is sent.
 * @return KVT_ERR_INVALID_PARAM for null; KVT_ERR_NOT_READY for a client that is not connected
 * (every client today).
 */
KVT_API kvt_status kvt_ccp_send_command(kvt_ccp *client, int32_t command, const void *data, int32_t len);
/**
 * @brief Checks the client only; event, handler and user_data are neither examined nor kept.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null client.
 */
KVT_API kvt_status kvt_ccp_register_event(kvt_ccp *client, int32_t event, void *handler, void *user_data);
/**
 * @brief Stores the heartbeat interval (0: no heartbeat); nothing is scheduled.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null client.
 */
KVT_API kvt_status kvt_ccp_start_heartbeat(kvt_ccp *client, uint32_t interval);
/** @brief Clears the heartbeat interval; null is ignored. */
KVT_API void kvt_ccp_stop_heartbeat(kvt_ccp *client);

/* ---------------------------------------------------------------------------------------------
 * Application facade
 * ------------------------------------------------------------------------------------------- */
/**
 * @brief A facade context, opaque: one connection to one device, with a callback for connection
 * changes. Made by kvt_app_create(), released by kvt_app_destroy(). It passes raw bytes: a host
 * that issues device commands puts command frames into the data itself.
 */
typedef struct kvt_app kvt_app;

/**
 * @brief Told of every connection change of a facade context, inside the host's own
 * kvt_app_connect(), kvt_app_disconnect() or kvt_app_destroy() call.
 * @param device    the open device concerned (owned by the context).
 * @param connected 1 after the device has been opened, 0 before it is closed.
 * @param user_data the pointer given to kvt_app_set_device_callback().
 */
typedef void (*kvt_app_device_callback)(kvt_usb_device *device, int32_t connected,
                                        void *user_data);
/** @brief Stored with its user data by kvt_app_set_data_callback(); the facade never calls it. */
typedef void (*kvt_app_data_callback)(const uint8_t *data, int32_t len, void *user_data);

#define KVT_APP_SEND_TIMEOUT_MS  1000  /**< @brief Time-out of kvt_app_send(). */

/**
 * @brief Initialises the device access layer for the facade (kvt_utils_init(), then
 * kvt_device_init()); the model layer is not initialised.
 * @return The status of kvt_device_init() (KVT_OK).
 */
KVT_API kvt_status kvt_app_init(void);
/**
 * @brief Undoes only what kvt_app_init() started (then kvt_utils_cleanup()): a device access
 * layer that was already up (kvt_comm_init(), the model layer's scan), or that a later
 * kvt_comm_init() relies on, stays up.
 */
KVT_API void kvt_app_cleanup(void);
/**
 * @brief Makes a context: not connected, no callbacks. Released with kvt_app_destroy().
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null app; KVT_ERR_NO_MEMORY.
 */
KVT_API kvt_status kvt_app_create(kvt_app **app);
/** @brief Disconnects a connected context (the callback is told), then releases it; null is ignored. */
KVT_API void kvt_app_destroy(kvt_app *app);
/** @brief Sets the connection callback and its user data, replacing earlier ones (null: no calls); null app ignored. */
KVT_API void kvt_app_set_device_callback(kvt_app *app, kvt_app_device_callback callback,
                                         void *user_data);
/** @brief Stores the data callback and its user data (never called); null app ignored. */
KVT_API void kvt_app_set_data_callback(kvt_app *app, kvt_app_data_callback callback,
                                       void *user_data);
/**
 * @brief Opens the device a record describes (kvt_device_open_usb()), keeps a copy of the record
 * and calls the callback with 1. On a connected context: KVT_OK for a record naming the connected
 * device (no callback), KVT_ERR_NOT_READY for any other record (the context stays on its device).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null arguments; KVT_ERR_NOT_READY before
 * kvt_app_init() or kvt_comm_init(), or for another device on a connected context; the open's
 * status (KVT_ERR_USB_OPEN, ...), with the context left unconnected.
 */
KVT_API kvt_status kvt_app_connect(kvt_app *app, const kvt_device_info *info);
/** @brief Calls the callback with 0 while the device is still open, then closes it; nothing when not connected. */
KVT_API void kvt_app_disconnect(kvt_app *app);
/** @brief 1 when connected, 0 when not or for null. */
KVT_API int32_t kvt_app_is_connected(const kvt_app *app);
/**
 * @brief Writes len raw bytes to the device (#KVT_APP_SEND_TIMEOUT_MS).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or len <= 0; KVT_ERR_NOT_READY when
 * not connected; KVT_ERR_USB_IO.
 */
KVT_API kvt_status kvt_app_send(kvt_app *app, const uint8_t *data, int32_t len);
/**
 * @brief Reads raw bytes from the device: *len is the capacity in, the bytes received out;
 * timeout_ms <= 0 means #KVT_USB_DEFAULT_TIMEOUT_MS. The data callback is not called.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers or a capacity <= 0;
 * KVT_ERR_NOT_READY when not connected; KVT_ERR_USB_IO (also on time-out).
 */
KVT_API kvt_status kvt_app_receive(kvt_app *app, uint8_t *buf, int32_t *len, int32_t timeout_ms);
/**
 * @brief Returns at once: there are no events to process (it neither waits, reads nor calls back).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null.
 */
KVT_API kvt_status kvt_app_process_events(kvt_app *app, int32_t timeout_ms);
/**
 * @brief Copies the facade's version text "1.0.0" into buf (bounded copy).
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for a null buf or buf_size <= 0.
 */
KVT_API kvt_status kvt_app_get_version(char *buf, int32_t buf_size);
/**
 * @brief Copies the record of the connected device.
 * @return KVT_OK; KVT_ERR_INVALID_PARAM for null pointers; KVT_ERR_NOT_READY when not connected.
 */
KVT_API kvt_status kvt_app_get_device_info(const kvt_app *app, kvt_device_info *info);

#ifdef __cplusplus
}
#endif

#endif /* KVT_COMM_H */
