rq_listed(${CMAKE_CURRENT_LIST_DIR}/GraphBench.cpp)
add_executable(graph_bench ${CMAKE_CURRENT_LIST_DIR}/GraphBench.cpp)
target_link_libraries(graph_bench PRIVATE rq_graph2d benchmark::benchmark benchmark::benchmark_main)
