rq_core_library(rq_params SOURCES
  ${CMAKE_SOURCE_DIR}/src/analysis/RoomAcoustics.cpp
  ${CMAKE_SOURCE_DIR}/src/analysis/Speech.cpp
  ${CMAKE_SOURCE_DIR}/src/analysis/Binaural.cpp
  DEPS rq_analysis rq_dsp)
