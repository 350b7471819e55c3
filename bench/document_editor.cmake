kavenda_add_bench(NAME bench_document_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_document_layout.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
  LIBS document_editor)
kavenda_add_bench(NAME bench_block_editor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_block_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support_editor.h
  LIBS document_editor)
