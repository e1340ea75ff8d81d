# The chip SDK loader: dlopen and friends on Linux (part of the C library on recent systems,
# libdl on older ones); the Windows loader functions are in kernel32, linked by default.
kvt_link_dependency(LINUX ${CMAKE_DL_LIBS})
