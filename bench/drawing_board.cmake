kavenda_add_bench(NAME bench_drawing_board SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_drawing_board.cpp LIBS drawing_board)
