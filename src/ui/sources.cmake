# The window toolkit: the portable geometry, the plots' axis law and the number text
# (rq_ui_core), and the Win32 windows on top of them (rq_ui, cross build only).
rq_core_library(rq_ui_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AxisTransform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BarGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp)
rq_shell_library(rq_ui SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowClass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BaseWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLineWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrgBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolTips.cpp
  DEPS rq_ui_core rq_ir)
