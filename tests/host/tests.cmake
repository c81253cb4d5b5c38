# End to end: the DLL loaded by path through its exports, as the host does, and freed and
# loaded again.
rq_shell_test(host_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReloadTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HostFixture.cpp
  LIBS)
if(WIN32)
  add_dependencies(host_e2e_tests Ressoquarian)
  target_compile_definitions(host_e2e_tests PRIVATE RQ_PLUGIN_DLL="Z:$<TARGET_FILE:Ressoquarian>")
endif()
# The plug-in created and destroyed, and a pair analysed and cleared, many times: what the
# process holds stays where it was. The two cases run as two tests, side by side; each takes
# minutes under Wine (hundreds of main windows made and destroyed), so their bound against a
# hung process is longer than the other tests'.
rq_listed(${CMAKE_CURRENT_LIST_DIR}/LifetimeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HostFixture.cpp)
if(WIN32)
  add_executable(host_lifetime_tests ${CMAKE_CURRENT_LIST_DIR}/LifetimeTest.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/HostFixture.cpp)
  target_link_libraries(host_lifetime_tests PRIVATE rq_testsupport ${RQ_GTEST_MAIN})
  add_dependencies(host_lifetime_tests Ressoquarian)
  target_compile_definitions(host_lifetime_tests PRIVATE RQ_PLUGIN_DLL="Z:$<TARGET_FILE:Ressoquarian>")
  foreach(c CreatedAndDestroyedThreeHundredTimes APairLoadedAnalysedInEveryViewAndClearedSixtyTimes)
    add_test(NAME host_lifetime_${c} COMMAND host_lifetime_tests --gtest_filter=Lifetime.${c})
    set_tests_properties(host_lifetime_${c} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TIMEOUT 2400)
  endforeach()
endif()
