# The 3D waterfall: the portable computation, plot model, colour table and data set
# (rq_view3d), and the OpenGL plot with its render thread, the 3D window and the colour map
# editor (rq_view3d_win, cross build only).
rq_core_library(rq_view3d SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AxisLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graph3DSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Waterfall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaterfallKernels.cpp
  DEPS rq_engine rq_params rq_analysis rq_ui_core rq_dsp)
rq_shell_library(rq_view3d_win SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Graph3D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dlg3DType.cpp
  DEPS rq_view3d rq_ui)
