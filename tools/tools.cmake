# Development tools: the demo impulse-response generator (both builds) and the stand-in
# host (cross build).
rq_listed(${CMAKE_CURRENT_LIST_DIR}/demo-ir/MakeDemoIr.cpp ${CMAKE_CURRENT_LIST_DIR}/devhost/DevHost.cpp)
add_executable(make-demo-ir ${CMAKE_CURRENT_LIST_DIR}/demo-ir/MakeDemoIr.cpp)
if(WIN32)
  add_executable(devhost ${CMAKE_CURRENT_LIST_DIR}/devhost/DevHost.cpp)
  target_include_directories(devhost PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(devhost PRIVATE rq_graph2d user32 gdi32)
  target_link_options(devhost PRIVATE -municode)
  add_dependencies(devhost Ressoquarian)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/cli/cli.cmake)
# Session and car-ambient files with known contents: a library for the tests, and the demo
# set's writer.
set(RQ_ENTRY_FILES_DIR ${CMAKE_CURRENT_LIST_DIR}/entry-files)
rq_listed(${RQ_ENTRY_FILES_DIR}/EntryFiles.cpp ${RQ_ENTRY_FILES_DIR}/MakeEntryFiles.cpp)
add_library(rq_entry_files STATIC ${RQ_ENTRY_FILES_DIR}/EntryFiles.cpp)
target_include_directories(rq_entry_files PUBLIC ${RQ_ENTRY_FILES_DIR})
add_executable(make-entry-files ${RQ_ENTRY_FILES_DIR}/MakeEntryFiles.cpp)
target_link_libraries(make-entry-files PRIVATE rq_entry_files)
