rq_core_test(ir_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileIoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RawFormatsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WavClassTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryFilesTest.cpp
  LIBS rq_ir rq_entry_files)
