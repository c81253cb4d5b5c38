rq_core_library(rq_dsp SOURCES
  ${CMAKE_SOURCE_DIR}/src/dsp/Fft.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Iir.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Signal.cpp)
# The transforms sit under every analysis; keep them optimised even in a build that names no
# build type (CMake then passes no -O at all).
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  target_compile_options(rq_dsp PRIVATE -O2)
endif()
