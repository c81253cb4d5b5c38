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
# The plug-in created and destroyed, a pair analysed and cleared, and the 3D window's kinds
# recomputed, many times: what the process holds stays where it was. Each case is a process
# of its own, so Wine's bookkeeping of one does not slow the next; the first two take minutes
# under Wine (a thousand main windows made and destroyed), so their bound against a hung
# process is longer than the other tests'.
rq_listed(${CMAKE_CURRENT_LIST_DIR}/LifetimeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/HostFixture.cpp)
if(WIN32)
  add_executable(host_lifetime_tests ${CMAKE_CURRENT_LIST_DIR}/LifetimeTest.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/HostFixture.cpp)
  target_link_libraries(host_lifetime_tests PRIVATE rq_testsupport ${RQ_GTEST_MAIN})
  add_dependencies(host_lifetime_tests Ressoquarian)
  target_compile_definitions(host_lifetime_tests PRIVATE RQ_PLUGIN_DLL="Z:$<TARGET_FILE:Ressoquarian>")
  foreach(c CreatedAndDestroyedAThousandTimes APairLoadedAnalysedInEveryViewAndClearedTwoHundredTimes
            The3DWindowRecomputesEveryKindWithoutKeepingMemory)
    add_test(NAME host_lifetime_${c} COMMAND host_lifetime_tests --gtest_filter=Lifetime.${c})
    set_tests_properties(host_lifetime_${c} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TIMEOUT 2400)
  endforeach()
endif()
# The 32-bit compiler calls a thread_local object's destructor with the wrong calling
# convention (the object on the stack, where the destructor reads it from ECX): it runs on
# whatever ECX holds, what the object owned leaks with every worker thread, and the
# registration pins the DLL. Nothing in the plug-in or the command-line tool may register one.
if(WIN32 AND CMAKE_OBJDUMP)
  add_test(NAME host_no_thread_local_destructors
    COMMAND sh -c "for f in \"$@\"; do if \"${CMAKE_OBJDUMP}\" -d \"$f\" | grep -q 'call.*__cxa_thread_atexit'; then echo \"$f registers a thread_local destructor\"; exit 1; fi; done"
            _ $<TARGET_FILE:Ressoquarian> $<TARGET_FILE:ressoquarian-cli>)
endif()
