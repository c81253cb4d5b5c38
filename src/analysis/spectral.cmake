# Spectral kernels, decay curves and band filter banks.
rq_core_library(rq_analysis SOURCES
  ${CMAKE_SOURCE_DIR}/src/analysis/Spectrum.cpp
  ${CMAKE_SOURCE_DIR}/src/analysis/Decay.cpp
  ${CMAKE_SOURCE_DIR}/src/analysis/BandFilters.cpp
  DEPS rq_dsp)
