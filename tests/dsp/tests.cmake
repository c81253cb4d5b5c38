rq_core_test(dsp_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FftTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IirTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParallelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SignalTest.cpp
  LIBS rq_dsp)
