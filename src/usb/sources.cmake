# USB device access: HID enumeration, the bulk transport, command frames, short packets and the
# device access layer.
kvt_library_sources(
  command_frame.cpp command_frame_parse.cpp device_layer.cpp frame_tag.cpp hid_enum.cpp short_packet.cpp
  usb_record.cpp usb_record_text.cpp usb_transport.cpp usb_transport_device.cpp usb_transport_strings.cpp
  version_text.cpp
  WINDOWS hid_enum_win.cpp
  LINUX hid_enum_linux.cpp)

# HID enumeration: hidapi's hidraw backend on Linux, SetupAPI and the HID class on Windows.
# USB transport: libusb-1.0 on both; the Windows build is made by scripts/setup.d/libusb-mingw.
if(WIN32)
  set(cache_home "$ENV{XDG_CACHE_HOME}")
  if(cache_home STREQUAL "")
    set(cache_home "$ENV{HOME}/.cache")
  endif()
  set(KVT_LIBUSB_MINGW_PREFIX "${cache_home}/kvt_comm/libusb-mingw"
      CACHE PATH "libusb-1.0 built for mingw-w64")
  set(libusb_import ${KVT_LIBUSB_MINGW_PREFIX}/lib/libusb-1.0.dll.a)
  set(libusb_dll ${KVT_LIBUSB_MINGW_PREFIX}/bin/libusb-1.0.dll)
  if(NOT EXISTS ${libusb_import} OR NOT EXISTS ${libusb_dll})
    message(FATAL_ERROR "libusb-1.0 for mingw-w64 not found under ${KVT_LIBUSB_MINGW_PREFIX}: "
                        "run scripts/setup")
  endif()
  target_include_directories(kvt_comm_objects SYSTEM PUBLIC ${KVT_LIBUSB_MINGW_PREFIX}/include/libusb-1.0)
  kvt_link_dependency(WINDOWS ${libusb_import} setupapi hid)
  # Programs under Wine find the DLL beside them; the install rules ship it beside ours.
  set(KVT_LIBUSB_DLL ${libusb_dll} CACHE INTERNAL "libusb-1.0.dll that kvt_comm_x64.dll imports")
  file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  file(COPY ${libusb_dll} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KVT_LIBUSB REQUIRED IMPORTED_TARGET GLOBAL libusb-1.0)
  pkg_check_modules(KVT_HIDAPI REQUIRED IMPORTED_TARGET GLOBAL hidapi-hidraw)
  kvt_link_dependency(LINUX PkgConfig::KVT_LIBUSB PkgConfig::KVT_HIDAPI)
endif()
