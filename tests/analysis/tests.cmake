include(${CMAKE_CURRENT_LIST_DIR}/spectral.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/params.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/runner.cmake OPTIONAL)
