# The filter chain: the designs, the settings, the chain that runs them and its command-line
# options (portable), and the filter window (Win32), a view of the plug-in state's chain.
rq_core_library(rq_filter SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FilterDesign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterChain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterOptions.cpp
  DEPS rq_engine rq_dsp)
rq_shell_library(rq_filter_win SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DlgFilter.cpp
  DEPS rq_filter rq_ui)
