# The filter chain: designs against their analog prototypes, the chain on real channels, the
# window's value rules (native and cross).
rq_core_test(filter_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FilterDesignTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FilterChainTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FilterOnRecordingTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FilterOptionsTest.cpp
  LIBS rq_filter rq_state)
# The filter window under Wine, alone on a channel store and inside the plug-in object.
rq_shell_test(filter_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DlgFilterTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FilterInPlugInTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/plugin/MainWndFixture.cpp
          ${CMAKE_SOURCE_DIR}/resources/Ressoquarian.rc
  LIBS rq_filter_win rq_plugin_win)
if(TARGET filter_win_tests)
  target_include_directories(filter_win_tests PRIVATE ${CMAKE_SOURCE_DIR}/resources
                                                      ${CMAKE_SOURCE_DIR}/tests/plugin)
endif()
# The filter window end to end through the stand-in host (screenshots before and after a
# low-pass; rq_devhost_e2e comes from the e2e folder).
if(WIN32)
  rq_devhost_e2e(devhost_filter_e2e FilterScreenshots.cmake)
endif()
