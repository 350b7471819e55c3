if(TARGET cloud_test_server)
  kavenda_add_bench(NAME bench_cloud_sync SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cloud_sync.cpp LIBS cloud cloud_test_server)
endif()
kavenda_add_bench(NAME bench_cloud_crypto SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_cloud_crypto.cpp LIBS cloud)
