rq_core_test(analysis_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Spectrum_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Decay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandFilters_test.cpp
  LIBS rq_analysis)
