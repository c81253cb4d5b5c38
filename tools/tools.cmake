# Development tools: the demo impulse-response generator (both builds) and the stand-in
# host (cross build).
rq_listed(${CMAKE_CURRENT_LIST_DIR}/demo-ir/MakeDemoIr.cpp ${CMAKE_CURRENT_LIST_DIR}/devhost/DevHost.cpp)
add_executable(make-demo-ir ${CMAKE_CURRENT_LIST_DIR}/demo-ir/MakeDemoIr.cpp)
if(WIN32)
  add_executable(devhost ${CMAKE_CURRENT_LIST_DIR}/devhost/DevHost.cpp)
  target_include_directories(devhost PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(devhost PRIVATE rq_graph2d user32 gdi32)
  add_dependencies(devhost Ressoquarian)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/cli/cli.cmake)
