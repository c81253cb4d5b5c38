# The effect base the host talks to. The exports that create the plug-in object are the DLL's
# own (src/dll).
rq_shell_library(rq_effect SOURCES ${CMAKE_CURRENT_LIST_DIR}/QVEffect.cpp)
