kavenda_add_bench(NAME bench_document_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_document_model.cpp LIBS document)
