kavenda_add_bench(NAME bench_workspace SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_workspace.cpp LIBS workspace)
kavenda_add_bench(NAME bench_fold_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_fold_tree.cpp LIBS workspace)
kavenda_add_bench(NAME bench_relation_graph SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_relation_graph.cpp LIBS workspace)
kavenda_add_bench(NAME bench_ui_stalls SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ui_stalls.cpp LIBS workspace)
