# The portable plug-in state: loading, preparation, the persisted block, the view runner and
# the view units.
rq_core_test(plugin_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlugInStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewRunnerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewUnitsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryLoadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressCountTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OperationsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SittingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryLoadTest.cpp
  LIBS rq_state rq_view3d rq_entry_files)
# The main window under Wine: the plug-in object built directly (linked statically, with a
# fake host callback) on real windows, with the message and file-dialog seams replaced.
rq_shell_test(mainwnd_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWndFixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/MainWndTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/FileCommandsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/EntryDialogsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/GraphExportTest.cpp
          ${CMAKE_SOURCE_DIR}/resources/Ressoquarian.rc
  LIBS rq_plugin_win rq_entry_files)
if(TARGET mainwnd_win_tests)
  # The resource compiler finds the icon and the button pictures beside the script.
  target_include_directories(mainwnd_win_tests PRIVATE ${CMAKE_SOURCE_DIR}/resources)
endif()
