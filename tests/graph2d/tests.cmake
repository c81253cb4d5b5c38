rq_core_test(graph2d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphInteractionTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BmpFileTest.cpp
  LIBS rq_graph2d)
rq_shell_test(graph2d_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph2DTest.cpp
  LIBS rq_graph2d_win)
