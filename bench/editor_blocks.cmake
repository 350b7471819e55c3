# The code block's highlighter (2,000 lines of C++: cold, cached, a keystroke) and the formula
# renderer (first render, cached).
if(TARGET editor)
  kavenda_add_bench(NAME bench_code_highlighter SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_code_highlighter.cpp
    LIBS editor)
  kavenda_bench_target(bench_code_highlighter program)
  target_compile_definitions(${program} PRIVATE KAVENDA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  kavenda_add_bench(NAME bench_latex_renderer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_latex_renderer.cpp
    LIBS editor)
endif()
# Typing in a 2,000-line highlighted code block on the editor page (keystroke to repaint).
if(TARGET editor)
  kavenda_add_bench(NAME bench_code_block SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_code_block.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h LIBS editor)
  kavenda_bench_target(bench_code_block program)
  target_compile_definitions(${program} PRIVATE KAVENDA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The note page with image, file and audio blocks: a keystroke among them, a resize drag frame,
# the first layout and paint.
  kavenda_add_bench(NAME bench_media_blocks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_media_blocks.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
# Space at the end of a long paragraph of links: the Space shortcuts' checks.
if(TARGET editor)
  kavenda_add_bench(NAME bench_space_shortcut
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_space_shortcut.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
    LIBS editor)
endif()
