# Our own layer in place of the data-file library, the core string type and
# the host's busy indication.  The reader class of each build is a header
# here (read_and_write_file_function.h, read_and_write_files.h); the call
# sequence that differs lives in config/<build>/mdx_source.cpp.
list(APPEND TARSOLIN_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mdx_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busy_indication.cpp)
list(APPEND TARSOLIN_CURRENT_SOURCES ${PROJECT_SOURCE_DIR}/config/current/mdx_source.cpp)
list(APPEND TARSOLIN_LEGACY_SOURCES ${PROJECT_SOURCE_DIR}/config/legacy/mdx_source.cpp)
