# The table window: the portable grid model, the tabs' values, pages and export formats
# (rq_table), and the Win32 grid control and table window on top of them (rq_table_win).
rq_core_library(rq_table SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GridModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MusicalNote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableExport.cpp
  DEPS rq_engine rq_ir rq_params rq_analysis)
rq_shell_library(rq_table_win SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GridWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DlgTableType.cpp
  DEPS rq_table rq_ui)
