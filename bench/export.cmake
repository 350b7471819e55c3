kavenda_add_bench(NAME bench_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_export.cpp LIBS export)
kavenda_add_bench(NAME bench_pdf_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pdf_export.cpp LIBS export)
