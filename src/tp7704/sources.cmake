# The capture model: codec and firmware commands, the chip SDK loader, chip connections and
# feature calls, EDID slots, configuration data, restore, and the value conversions.
kvt_library_sources(
  audio_values.cpp codec_commands.cpp edid_flash.cpp restore.cpp rtice_block.cpp rtice_config_data.cpp
  rtice_connection.cpp rtice_connection_handle.cpp rtice_features.cpp rtice_loader.cpp rtice_open_serials.cpp
  rtice_timing.cpp video_format.cpp
  WINDOWS rtice_module_win.cpp
  LINUX rtice_module_posix.cpp)

# The chip SDK loader: dlopen and friends on Linux (part of the C library on recent systems,
# libdl on older ones); the Windows loader functions are in kernel32, linked by default.
kvt_link_dependency(LINUX ${CMAKE_DL_LIBS})
