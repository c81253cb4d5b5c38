# The 2D graph: the portable model (sets, texts, ranges, ticks, layout, drawing geometry), its
# interaction (mouse, keys, toolbar) and the bitmap file writer, and the Win32 window that
# draws it with GDI and captures its picture.
rq_core_library(rq_graph2d
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GraphModel.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphInteraction.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BmpFile.cpp
  DEPS rq_ui_core rq_ir)
rq_shell_library(rq_graph2d_win
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graph2D.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphBitmap.cpp
  DEPS rq_graph2d rq_ui)
