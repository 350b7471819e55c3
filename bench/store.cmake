kavenda_add_bench(NAME bench_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_store.cpp LIBS store)
