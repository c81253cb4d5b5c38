# The command-line analyser, run in-process on files the tests write.
rq_core_test(cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CliTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/BatchTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/MalformedInputTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/AnyWaveTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/CliFilterTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/SaveSafetyTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/TrustSuiteTest.cpp
             ${CMAKE_CURRENT_LIST_DIR}/TextOutTest.cpp LIBS rq_cli rq_entry_files)
