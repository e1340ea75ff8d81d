# kvt_warnings(target): the project's warning set, as errors unless KVT_WARNINGS_AS_ERRORS is off.
function(kvt_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2)
  if(KVT_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
