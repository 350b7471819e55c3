# Note-text Markdown read + write, with cmark (libcmark-dev) parse + render as the reference.
find_library(KAVENDA_CMARK_LIBRARY cmark)
find_path(KAVENDA_CMARK_INCLUDE cmark.h)
if(KAVENDA_CMARK_LIBRARY AND KAVENDA_CMARK_INCLUDE AND TARGET document)
  kavenda_add_bench(NAME bench_markdown SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_markdown.cpp
    LIBS document ${KAVENDA_CMARK_LIBRARY})
  kavenda_bench_target(bench_markdown program)
  target_include_directories(${program} PRIVATE ${KAVENDA_CMARK_INCLUDE})
endif()

# Whole-process read + write of one file, for timing beside other tools and for output diffs.
if(TARGET document)
  add_executable(markdown_cycle ${CMAKE_CURRENT_LIST_DIR}/markdown_cycle.cpp)
  target_link_libraries(markdown_cycle PRIVATE document Qt6::Core)
endif()
