# The 2D graph: the portable model (sets, texts, ranges, ticks, layout, drawing geometry) and
# the Win32 window that draws it with GDI.
rq_core_library(rq_graph2d
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AxisTransform.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphModel.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphInteraction.cpp)
rq_shell_library(rq_graph2d_win
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph2D.cpp
  DEPS rq_graph2d)
