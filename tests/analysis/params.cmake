rq_core_test(params_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RoomAcousticsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeechTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BinauralTest.cpp
  LIBS rq_params)
