rq_listed(${CMAKE_CURRENT_LIST_DIR}/CliBench.cpp)
add_executable(cli_bench ${CMAKE_CURRENT_LIST_DIR}/CliBench.cpp)
target_link_libraries(cli_bench PRIVATE rq_cli benchmark::benchmark benchmark::benchmark_main)
