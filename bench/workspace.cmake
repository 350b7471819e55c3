kavenda_add_bench(NAME bench_workspace SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_workspace.cpp LIBS workspace)
