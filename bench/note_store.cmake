kavenda_add_bench(NAME bench_note_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_note_store.cpp LIBS store)
