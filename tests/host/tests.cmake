# End to end: the DLL loaded by path through its exports, as the host does.
rq_shell_test(host_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportsTest.cpp LIBS)
if(WIN32)
  add_dependencies(host_e2e_tests Ressoquarian)
  target_compile_definitions(host_e2e_tests PRIVATE RQ_PLUGIN_DLL="Z:$<TARGET_FILE:Ressoquarian>")
endif()
