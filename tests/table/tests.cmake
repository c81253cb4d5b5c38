# The table's portable model: grid, tabs, note names, export formats and their consumers.
rq_core_test(table_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GridModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableExportTest.cpp
  LIBS rq_table)
# The grid control, the paging boxes and the table window under Wine.
rq_shell_test(table_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TableWindowTest.cpp
  LIBS rq_table_win)
# The "Tabular" button of the main window and the refills after its commands: the plug-in
# object of the main-window tests, with their fixture.
rq_shell_test(tabular_win_tests
  SOURCES ${CMAKE_SOURCE_DIR}/tests/plugin/MainWndFixture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TabularButtonTest.cpp
          ${CMAKE_SOURCE_DIR}/resources/Ressoquarian.rc
  LIBS rq_plugin_win)
if(TARGET tabular_win_tests)
  target_include_directories(tabular_win_tests PRIVATE ${CMAKE_SOURCE_DIR}/resources
                                                       ${CMAKE_SOURCE_DIR}/tests/plugin)
endif()
# ressoquarian-cli table, in-process.
rq_core_test(table_cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TableCliTest.cpp LIBS rq_cli)
