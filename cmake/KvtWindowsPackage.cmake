# What a Windows user and a Windows developer get beside the binaries: version information in the
# files' properties, and a module-definition file with an MSVC-style import library for hosts
# that link with Microsoft's tools. Both functions do nothing on other platforms.

set(KVT_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/version.rc.in)

# kvt_version_resource(<target> DESCRIPTION <text>): a version resource in the target's file:
# file and product version from the project's version (read from the public header), the
# description, the project as company and product, and the file's own name.
function(kvt_version_resource target)
  cmake_parse_arguments(arg "" "DESCRIPTION" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "kvt_version_resource(${target}): DESCRIPTION is required")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(KVT_RC_FILE_TYPE VFT_APP)
  else()
    set(KVT_RC_FILE_TYPE VFT_DLL)
  endif()
  set(KVT_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(KVT_RC_TARGET ${target})
  # Variables now; the file name ($<TARGET_FILE_NAME:...>) when the build is generated.
  file(READ ${KVT_VERSION_RESOURCE_TEMPLATE} template)
  string(CONFIGURE "${template}" text @ONLY)
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(GENERATE OUTPUT ${resource} CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KVT_VERSION_RESOURCE_TEMPLATE})
  target_sources(${target} PRIVATE ${resource})
endfunction()

# kvt_msvc_import_library(<target>): beside the DLL's GNU import library, the module-definition
# file <name>.def and the MSVC-style import library <name>.lib. The linker writes the .def from
# the export table it builds, so it lists exactly what the DLL exports; llvm-dlltool makes the
# .lib from it after every link. The target's KVT_MSVC_IMPORT_FILES names both for installing.
function(kvt_msvc_import_library target)
  if(NOT WIN32)
    return()
  endif()
  find_program(KVT_LLVM_DLLTOOL llvm-dlltool REQUIRED)
  get_target_property(name ${target} OUTPUT_NAME)
  set(def ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.def)
  set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${name}.lib)
  target_link_options(${target} PRIVATE "LINKER:--output-def,${def}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${KVT_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -D $<TARGET_FILE_NAME:${target}> -l ${lib}
    BYPRODUCTS ${def} ${lib}
    COMMENT "MSVC import library ${name}.lib"
    VERBATIM)
  set_target_properties(${target} PROPERTIES KVT_MSVC_IMPORT_FILES "${def};${lib}")
endfunction()
