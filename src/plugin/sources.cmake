# The plug-in state (portable: the store, the load command, the view runner and its units)
# and the plug-in object with its windows (shell).
file(GLOB RQ_VIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/analysis/View*.cpp)
rq_core_library(rq_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlugInState.cpp
          ${CMAKE_SOURCE_DIR}/src/ir/LoadChannel.cpp
          ${RQ_VIEW_SOURCES}
  DEPS rq_ir rq_params rq_analysis rq_graph2d rq_dsp)
file(GLOB RQ_PLUGIN_WIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER RQ_PLUGIN_WIN_SOURCES EXCLUDE REGEX "/PlugInState\\.cpp$")
rq_shell_library(rq_plugin_win
  SOURCES ${RQ_PLUGIN_WIN_SOURCES}
          ${CMAKE_SOURCE_DIR}/src/host/QVEffect.cpp
  DEPS rq_state rq_ui rq_graph2d_win)
