# Application facade.
kvt_library_sources(
  facade.cpp)
