rq_core_test(plugin_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlugInStateTest.cpp LIBS rq_state)
include(${CMAKE_CURRENT_LIST_DIR}/plugin_win.cmake OPTIONAL)
