rq_listed(${CMAKE_CURRENT_LIST_DIR}/BatchBench.cpp)
add_executable(batch_bench ${CMAKE_CURRENT_LIST_DIR}/BatchBench.cpp)
target_link_libraries(batch_bench PRIVATE rq_cli benchmark::benchmark)
