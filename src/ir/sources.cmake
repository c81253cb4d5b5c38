# Sample files (portable). The load command itself (LoadChannel.cpp) works on the plug-in
# state and is compiled into rq_state (src/plugin/sources.cmake).
file(GLOB RQ_IR_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER RQ_IR_SOURCES EXCLUDE REGEX "/LoadChannel\\.cpp$")
rq_core_library(rq_ir SOURCES ${RQ_IR_SOURCES})
