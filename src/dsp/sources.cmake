rq_core_library(rq_dsp SOURCES
  ${CMAKE_SOURCE_DIR}/src/dsp/Fft.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Iir.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Signal.cpp)
