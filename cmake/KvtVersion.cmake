# kvt_header_version(<header> <var>): the library's version as "major.minor.patch", read from the
# KVT_VERSION_* macros of the public header, which is where the version is stated. The build (the
# project's version, the package files, the Windows version resources) takes it from there.
function(kvt_header_version header var)
  file(STRINGS ${header} lines REGEX "^#define KVT_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
  foreach(part MAJOR MINOR PATCH STRING)
    set(${part})
    foreach(line IN LISTS lines)
      if(line MATCHES "^#define KVT_VERSION_${part} +(\"?[0-9.]+\"?)")
        string(REPLACE "\"" "" ${part} "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if("${${part}}" STREQUAL "")
      message(FATAL_ERROR "${header} does not define KVT_VERSION_${part}")
    endif()
  endforeach()
  set(version "${MAJOR}.${MINOR}.${PATCH}")
  # The header states the version twice, as numbers and as text: they must agree.
  if(NOT version STREQUAL STRING)
    message(FATAL_ERROR "${header}: KVT_VERSION_STRING \"${STRING}\" is not "
                        "KVT_VERSION_MAJOR.MINOR.PATCH (${version})")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  set(${var} ${version} PARENT_SCOPE)
endfunction()
