list(APPEND TARSOLIN_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdx_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_to_mdx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdx_to_text.cpp)
# Grid assembly serves the column mode, which only the current build has.
list(APPEND TARSOLIN_CURRENT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_assembly.cpp)
