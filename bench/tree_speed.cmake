kavenda_add_bench(NAME bench_tree_speed SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tree_speed.cpp LIBS store)
