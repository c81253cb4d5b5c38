rq_listed(${CMAKE_CURRENT_LIST_DIR}/TableBench.cpp)
add_executable(table_bench ${CMAKE_CURRENT_LIST_DIR}/TableBench.cpp)
target_link_libraries(table_bench PRIVATE rq_table benchmark::benchmark benchmark::benchmark_main)
