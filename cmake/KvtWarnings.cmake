# kvt_warnings(target): the project's warning set, as errors unless KVT_WARNINGS_AS_ERRORS is off.
# C and C++ sources only: the resource compiler of a Windows target takes none of these options.
function(kvt_warnings target)
  set(options -Wall -Wextra -Wshadow -Wformat=2)
  if(KVT_WARNINGS_AS_ERRORS)
    list(APPEND options -Werror)
  endif()
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${options}>")
endfunction()
