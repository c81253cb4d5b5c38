rq_listed(${CMAKE_CURRENT_LIST_DIR}/ParamsBench.cpp)
add_executable(params_bench ${CMAKE_CURRENT_LIST_DIR}/ParamsBench.cpp)
target_link_libraries(params_bench PRIVATE rq_params benchmark::benchmark benchmark::benchmark_main)
