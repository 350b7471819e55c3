kavenda_add_bench(NAME bench_mind_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_mind_editor.cpp LIBS mind_editor)
