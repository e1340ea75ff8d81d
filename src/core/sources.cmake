# Library frame: status texts, logging and the diagnostic writers, checksums, the lifecycle.
kvt_library_sources(
  byte_sum.cpp checksum.cpp crc_clmul.cpp crc_table.cpp diag.cpp utilities.cpp lifecycle.cpp status_text.cpp
  WINDOWS platform_clock_win.cpp
  LINUX platform_clock_posix.cpp)
