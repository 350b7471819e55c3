kavenda_add_bench(NAME bench_note_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_note_lists.cpp LIBS store)
