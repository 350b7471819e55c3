kavenda_add_bench(NAME bench_flow_editor SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_flow_editor.cpp LIBS flow_editor)
