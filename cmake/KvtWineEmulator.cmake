# Windows lane: what runs a Windows test program among emulated products under Wine.
#
# The emulated products live in a Linux process (a umockdev testbed), so a cross build gets the
# emulator and its launcher from a native build of its own (tests/wine/host) beside it. A test
# runs as  <launcher> -- <wine runner> <program>: the launcher owns the testbed, and the Wine
# runner (scripts/wine-run) sees UMOCKDEV_DIR and gives the run its own wineserver and prefix.
#
# Sets KVT_WINE_EMULATOR (the command prefix, a list) when the host has umockdev; leaves it
# empty otherwise.
set(KVT_WINE_EMULATOR "")
if(NOT (CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR))
  return()
endif()
find_program(KVT_HOST_PKG_CONFIG pkg-config)
if(KVT_HOST_PKG_CONFIG)
  execute_process(COMMAND ${KVT_HOST_PKG_CONFIG} --exists umockdev-1.0 RESULT_VARIABLE kvt_no_umockdev)
endif()
if(NOT KVT_HOST_PKG_CONFIG OR kvt_no_umockdev)
  message(STATUS "umockdev not found on the build host: the Windows lane's device tests are not built")
  return()
endif()

include(ExternalProject)
set(kvt_host_dir ${CMAKE_BINARY_DIR}/wine-host)
set(kvt_host_launcher ${kvt_host_dir}/emulated_products_run)
ExternalProject_Add(kvt_wine_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/wine/host
  BINARY_DIR ${kvt_host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
             -DKVT_WARNINGS_AS_ERRORS=${KVT_WARNINGS_AS_ERRORS}
  BUILD_BYPRODUCTS ${kvt_host_launcher}
  INSTALL_COMMAND ""
  # The emulator's sources belong to the main tree: let the native build decide what is stale.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
set(KVT_WINE_EMULATOR ${kvt_host_launcher} -- ${CMAKE_CROSSCOMPILING_EMULATOR})
