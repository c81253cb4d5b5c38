# Sample files (portable): the wave reader and writer and the headerless formats.
rq_core_library(rq_ir SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RawFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WavClass.cpp)
