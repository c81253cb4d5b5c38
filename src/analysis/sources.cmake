# Two libraries: the spectral kernels, decay curves and band banks (rq_analysis), and the
# room-acoustic, speech and binaural parameters on top of them (rq_params).
rq_core_library(rq_analysis SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Spectrum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Decay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BandFilters.cpp
  DEPS rq_dsp)
rq_core_library(rq_params SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/RoomAcoustics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Speech.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Binaural.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecayAssessment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IsoIacc.cpp
  DEPS rq_analysis rq_dsp)
# The kernels at the level the benchmarks measure, whatever the build type (see
# docs/performance.md).
target_compile_options(rq_analysis PRIVATE -O3)
target_compile_options(rq_params PRIVATE -O3)
