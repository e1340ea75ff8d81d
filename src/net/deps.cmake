kvt_link_dependency(WINDOWS ws2_32)
