rq_core_test(runner_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ViewRunnerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewUnitsTest.cpp
  LIBS rq_state)
