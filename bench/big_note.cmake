kavenda_add_bench(NAME bench_big_note SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_big_note.cpp LIBS workspace)
