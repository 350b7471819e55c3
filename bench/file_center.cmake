if(TARGET cloud_test_server AND TARGET file_center)
  kavenda_add_bench(NAME bench_file_center SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_file_center.cpp LIBS file_center cloud_test_server)
endif()
