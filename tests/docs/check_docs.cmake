# Fails when the docs build left warnings (or made no reference at all).
if(NOT EXISTS "${INDEX}" OR NOT EXISTS "${WARNINGS}")
  message(FATAL_ERROR "no reference docs: build the kvt_docs target first")
endif()
file(READ "${WARNINGS}" warnings)
if(NOT warnings STREQUAL "")
  message(FATAL_ERROR "Doxygen warnings on the public header:\n${warnings}")
endif()
message(STATUS "reference docs complete: ${INDEX}")
