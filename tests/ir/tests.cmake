file(GLOB RQ_IR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Test.cpp)
if(RQ_IR_TESTS)
  rq_core_test(ir_tests SOURCES ${RQ_IR_TESTS} LIBS rq_ir)
endif()
