# The plug-in state (portable: the view state, the operations of every command, the load, the
# view runner and its units, the persisted block) and the plug-in object with its windows
# (shell).
rq_core_library(rq_state SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlugInState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadChannel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewUnits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryDialogs.cpp
  DEPS rq_engine rq_filter rq_ir rq_params rq_analysis rq_graph2d rq_dsp rq_table)
rq_shell_library(rq_plugin_win SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlugIn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32EntryDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphCommands.cpp
  DEPS rq_state rq_effect rq_ui rq_graph2d_win rq_filter_win rq_table_win rq_view3d_win)
