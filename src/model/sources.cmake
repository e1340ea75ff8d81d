# Model layer: the catalogue, the model table and model handles.
kvt_library_sources(
  catalogue.cpp model_handle.cpp model_table.cpp)
