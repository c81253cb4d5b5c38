rq_listed(${CMAKE_CURRENT_LIST_DIR}/RunnerBench.cpp)
add_executable(runner_bench ${CMAKE_CURRENT_LIST_DIR}/RunnerBench.cpp)
target_link_libraries(runner_bench PRIVATE rq_state benchmark::benchmark benchmark::benchmark_main)
