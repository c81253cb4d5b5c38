# Sample files, the impulse-response store and the load/save commands (portable).
file(GLOB RQ_IR_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
rq_core_library(rq_ir SOURCES ${RQ_IR_SOURCES})
