kavenda_add_bench(NAME bench_relations SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_relations.cpp LIBS store)
