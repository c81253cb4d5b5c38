# The waterfall computation and the plot model (native and cross), and the OpenGL plot, the
# 3D window and the colour map editor under Wine (cross build only).
rq_core_test(view3d_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaterfallTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PlotModelTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AxisLabelsTest.cpp
  LIBS rq_view3d rq_graph2d)
rq_shell_test(view3d_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph3DTest.cpp
  LIBS rq_view3d_win)
rq_shell_test(view3d_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dlg3DTypeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/View3DTest.rc
  LIBS rq_view3d_win rq_engine)
if(TARGET view3d_window_tests)
  # The resource compiler finds the thumbs beside the plug-in's resource script.
  target_include_directories(view3d_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/resources)
endif()
rq_core_test(view3d_cli_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaterfallCliTest.cpp
  LIBS rq_cli rq_view3d)
# The 3D window from the main window, on the plug-in object as the main window tests build it.
rq_shell_test(view3d_mainwnd_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/View3DMainWindowTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../plugin/MainWndFixture.cpp
          ${CMAKE_SOURCE_DIR}/resources/Ressoquarian.rc
  LIBS rq_plugin_win)
if(TARGET view3d_mainwnd_tests)
  target_include_directories(view3d_mainwnd_tests PRIVATE ${CMAKE_SOURCE_DIR}/resources)
endif()
