rq_core_test(runner_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ViewRunner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewUnits_test.cpp
  LIBS rq_state)
