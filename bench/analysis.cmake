rq_listed(${CMAKE_CURRENT_LIST_DIR}/AnalysisBench.cpp)
add_executable(analysis_bench ${CMAKE_CURRENT_LIST_DIR}/AnalysisBench.cpp)
target_link_libraries(analysis_bench PRIVATE rq_analysis benchmark::benchmark)
