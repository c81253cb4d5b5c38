rq_core_test(params_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RoomAcoustics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Speech_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Binaural_test.cpp
  LIBS rq_params)
