kavenda_add_bench(NAME bench_diagram_app SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_diagram_app.cpp LIBS app)
