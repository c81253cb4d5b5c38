# The DLL itself: its entry point and the three exports (DllMain.cpp, Ressoquarian.def), the
# composition root that creates the plug-in object, over every shell and core library, with
# the resources. Nothing includes anything of this folder.
rq_listed(${CMAKE_CURRENT_LIST_DIR}/DllMain.cpp ${CMAKE_CURRENT_LIST_DIR}/Ressoquarian.def
          ${CMAKE_SOURCE_DIR}/resources/Ressoquarian.rc)
if(WIN32)
  enable_language(RC)
  add_library(Ressoquarian SHARED
    ${CMAKE_CURRENT_LIST_DIR}/DllMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Ressoquarian.def
    ${CMAKE_SOURCE_DIR}/resources/Ressoquarian.rc)
  set_target_properties(Ressoquarian PROPERTIES PREFIX "" OUTPUT_NAME "Ressoquarian")
  target_link_libraries(Ressoquarian PRIVATE rq_shell rq_core
    user32 gdi32 comdlg32 comctl32 ole32 opengl32 glu32 gdiplus)
  target_link_options(Ressoquarian PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
endif()
