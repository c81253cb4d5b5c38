rq_core_test(graph2d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphInteractionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BmpFileTest.cpp
  LIBS rq_graph2d)
rq_shell_test(graph2d_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph2DTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphWindowInteractionTest.cpp
  LIBS rq_graph2d_win)
if(TARGET graph2d_win_tests)
  # The exported bitmaps, read back by an image decoder that is not ours. Debian's Pillow
  # belongs to the system's Python, so that one comes first.
  find_program(RQ_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT RQ_SYSTEM_PYTHON)
    find_program(RQ_SYSTEM_PYTHON python3)
  endif()
  set_tests_properties(graph2d_win_tests PROPERTIES FIXTURES_SETUP graph_bitmaps)
  add_test(NAME graph2d_bitmaps_decode
    COMMAND ${RQ_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_bitmaps.py
            ${CMAKE_CURRENT_BINARY_DIR}/bitmap-export)
  set_tests_properties(graph2d_bitmaps_decode PROPERTIES
    FIXTURES_REQUIRED graph_bitmaps SKIP_RETURN_CODE 77)
endif()
