rq_core_test(analysis_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SpectrumTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandFiltersTest.cpp
  LIBS rq_analysis)
rq_core_test(params_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RoomAcousticsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeechTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BinauralTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecayAssessmentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IsoIaccTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LargeSamplesTest.cpp
  LIBS rq_params)
