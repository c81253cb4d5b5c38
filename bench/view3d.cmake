rq_listed(${CMAKE_CURRENT_LIST_DIR}/View3DBench.cpp)
add_executable(view3d_bench ${CMAKE_CURRENT_LIST_DIR}/View3DBench.cpp)
target_link_libraries(view3d_bench PRIVATE rq_view3d benchmark::benchmark benchmark::benchmark_main)
