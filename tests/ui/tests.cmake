# Portable parts of the window toolkit (native and cross), and the windows themselves under
# Wine (cross build only; run under Xvfb when there is no display).
rq_core_test(ui_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BarGeometryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/NumberTextTest.cpp
  LIBS rq_ui_core)
rq_shell_test(ui_win_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WinTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BaseWndTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TextLineWndTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NumberBoxTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PrgBarTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiTest.rc
  LIBS rq_ui)
if(TARGET ui_win_tests)
  # The resource compiler finds the test bitmap relative to this folder.
  target_include_directories(ui_win_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
