rq_listed(${CMAKE_CURRENT_LIST_DIR}/FilterBench.cpp)
add_executable(filter_bench ${CMAKE_CURRENT_LIST_DIR}/FilterBench.cpp)
target_link_libraries(filter_bench PRIVATE rq_filter rq_state benchmark::benchmark
                                           benchmark::benchmark_main)
