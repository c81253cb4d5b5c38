# The waterfall computation and the plot model (native and cross), and the OpenGL plot, the
# 3D window and the colour map editor under Wine (cross build only).
rq_core_test(view3d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaterfallTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PlotModelTest.cpp
  LIBS rq_view3d)
rq_shell_test(view3d_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph3DTest.cpp
  LIBS rq_view3d_win)
