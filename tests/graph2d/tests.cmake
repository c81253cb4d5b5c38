rq_core_test(graph2d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphModelTest.cpp
  LIBS rq_graph2d)
rq_shell_test(graph2d_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph2DTest.cpp
  LIBS rq_graph2d_win)
