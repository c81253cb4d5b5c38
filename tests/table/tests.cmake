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
