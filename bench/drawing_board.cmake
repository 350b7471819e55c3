kavenda_add_bench(NAME bench_drawing_board SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_drawing_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_whiteboard_view.cpp LIBS drawing_board)
