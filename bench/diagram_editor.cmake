kavenda_add_bench(NAME bench_diagram_canvas SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_diagram_canvas.cpp LIBS diagram_editor)
