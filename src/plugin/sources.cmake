# The plug-in state (portable) and the plug-in object with its windows (shell).
rq_core_library(rq_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlugInState.cpp
          ${CMAKE_SOURCE_DIR}/src/ir/LoadChannel.cpp
  DEPS rq_ir rq_analysis rq_dsp)
rq_shell_library(rq_plugin_win
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlugIn.cpp
          ${CMAKE_SOURCE_DIR}/src/host/QVEffect.cpp
  DEPS rq_state rq_ui)
