# Model layer: the catalogue, the model table and model handles.
kvt_library_sources(
  catalogue.cpp registry.cpp registry_handle.cpp)
