# ressoquarian-cli: the batch front end (native and .exe). The commands live in the library
# rq_cli so the tests run them in-process.

# nlohmann/json is header-only. The cross build must not see the native include folder, so
# it gets a folder of its own holding nothing but a link to the json headers.
find_path(RQ_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT RQ_NLOHMANN_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: tools/install-deps installs nlohmann-json3-dev")
endif()
set(RQ_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${RQ_JSON_INCLUDE})
if(NOT EXISTS ${RQ_JSON_INCLUDE}/nlohmann)
  file(CREATE_LINK ${RQ_NLOHMANN_DIR}/nlohmann ${RQ_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(rq_json INTERFACE)
target_include_directories(rq_json SYSTEM INTERFACE ${RQ_JSON_INCLUDE})

set(RQ_CLI_DIR ${CMAKE_CURRENT_LIST_DIR})
set(RQ_CLI_SOURCES ${RQ_CLI_DIR}/Cli.cpp ${RQ_CLI_DIR}/CliLoad.cpp ${RQ_CLI_DIR}/AnalyzeCommand.cpp
    ${RQ_CLI_DIR}/CurvesCommand.cpp ${RQ_CLI_DIR}/BatchCommand.cpp ${RQ_CLI_DIR}/TableCommand.cpp
    ${RQ_CLI_DIR}/Trust.cpp ${RQ_CLI_DIR}/WaterfallCommand.cpp ${RQ_CLI_DIR}/CliFilter.cpp
    ${RQ_CLI_DIR}/TextOut.cpp)
rq_listed(${RQ_CLI_SOURCES} ${RQ_CLI_DIR}/Main.cpp)
add_library(rq_cli STATIC ${RQ_CLI_SOURCES})
target_include_directories(rq_cli PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(rq_cli PUBLIC rq_state rq_engine rq_params rq_table rq_view3d rq_filter rq_json)
find_package(Threads REQUIRED)  # batch runs its analyses on a pool of threads
target_link_libraries(rq_cli PUBLIC Threads::Threads)

add_executable(ressoquarian-cli ${RQ_CLI_DIR}/Main.cpp)
target_link_libraries(ressoquarian-cli PRIVATE rq_cli)
# On Windows the command line arrives as UTF-16 (wmain) and becomes UTF-8.
if(WIN32)
  target_link_options(ressoquarian-cli PRIVATE -municode)
endif()
