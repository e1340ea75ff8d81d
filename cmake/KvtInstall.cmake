# Install rules: the shared library (with its SONAME links on Linux; on Windows with its GNU and
# MSVC import libraries and its module-definition file), the public header, kvtctl, a pkg-config
# file, a CMake package giving kvt_comm::kvt_comm, and on Linux a udev rule that opens the
# products to the logged-in user.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KVT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kvt_comm)

install(TARGETS kvt_comm EXPORT kvt_comm_targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/kvt_comm.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET kvtctl)
  install(TARGETS kvtctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT kvt_comm_targets NAMESPACE kvt_comm:: FILE kvt_comm-targets.cmake
  DESTINATION ${KVT_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/kvt_comm-config.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/kvt_comm-config.cmake
  INSTALL_DESTINATION ${KVT_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/kvt_comm-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/kvt_comm-config.cmake
              ${CMAKE_BINARY_DIR}/packaging/kvt_comm-config-version.cmake
  DESTINATION ${KVT_INSTALL_CMAKEDIR})

# pkg-config: the link name is the library's output name (kvt_comm_x64 on Windows).
get_target_property(KVT_PC_LIBNAME kvt_comm OUTPUT_NAME)
if(NOT KVT_PC_LIBNAME)
  set(KVT_PC_LIBNAME kvt_comm)
endif()
# The file names its prefix relative to its own folder, so the installed tree can be moved.
file(RELATIVE_PATH KVT_PC_PREFIX_FROM_PCDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" KVT_PC_PREFIX_FROM_PCDIR "${KVT_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kvt_comm.pc.in ${CMAKE_BINARY_DIR}/packaging/kvt_comm.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/kvt_comm.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(WIN32)
  # The DLL imports libusb-1.0.dll; ship it beside the DLL and kvtctl.exe.
  if(KVT_LIBUSB_DLL)
    install(FILES ${KVT_LIBUSB_DLL} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  # For hosts built with Microsoft's tools: the .def and the MSVC-style .lib beside the GNU one.
  get_target_property(KVT_MSVC_IMPORT_FILES kvt_comm KVT_MSVC_IMPORT_FILES)
  install(FILES ${KVT_MSVC_IMPORT_FILES} DESTINATION ${CMAKE_INSTALL_LIBDIR})
else()
  # udev reads rules from <prefix>/lib/udev/rules.d (not the multiarch library folder); the name
  # sorts before the rule that turns the uaccess tag into an access list for the seat's user.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/70-kvt-comm.rules DESTINATION lib/udev/rules.d)
endif()
