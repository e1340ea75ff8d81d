# The HTML reference of the public header (docs/Doxyfile.in), made in every build when Doxygen is
# installed: <build>/docs/html/index.html, with Doxygen's warnings in <build>/docs/warnings.log
# for the docs check of tests/docs.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no HTML reference")
  return()
endif()

set(KVT_DOCS_OUTPUT ${CMAKE_BINARY_DIR}/docs)
configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${KVT_DOCS_OUTPUT}/Doxyfile @ONLY)
add_custom_command(OUTPUT ${KVT_DOCS_OUTPUT}/html/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KVT_DOCS_OUTPUT}/html
  COMMAND Doxygen::doxygen ${KVT_DOCS_OUTPUT}/Doxyfile
  DEPENDS ${CMAKE_SOURCE_DIR}/include/kvt_comm.h ${KVT_DOCS_OUTPUT}/Doxyfile
  COMMENT "Reference docs of kvt_comm.h"
  VERBATIM)
add_custom_target(kvt_docs ALL DEPENDS ${KVT_DOCS_OUTPUT}/html/index.html)
