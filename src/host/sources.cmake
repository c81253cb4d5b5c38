# The effect base the host talks to. The exports (DllMain.cpp, Ressoquarian.def) are linked
# into the DLL itself (see the top-level list), since they create the plug-in object.
rq_shell_library(rq_effect SOURCES ${CMAKE_CURRENT_LIST_DIR}/QVEffect.cpp)
