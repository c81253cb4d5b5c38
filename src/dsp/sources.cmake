rq_core_library(rq_dsp SOURCES
  ${CMAKE_SOURCE_DIR}/src/dsp/FastMath.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Fft.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/SimdKernelsSse2.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/SimdKernelsAvx2.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/SimdKernelsAvx512.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Iir.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Parallel.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Signal.cpp
  ${CMAKE_SOURCE_DIR}/src/dsp/Simd.cpp)
# Kernels built for wider vectors than the baseline, called only when the processor has them
# (dsp/Simd.h). No contraction into fused multiply-adds: every build must round alike. The
# 32-bit Windows ABI only promises a 4-byte aligned stack, so these files realign it on entry
# for their 32-byte spills.
set(RQ_SIMD_SOURCES_AVX2 ${CMAKE_SOURCE_DIR}/src/dsp/SimdKernelsAvx2.cpp)
set(RQ_SIMD_SOURCES_AVX512 ${CMAKE_SOURCE_DIR}/src/dsp/SimdKernelsAvx512.cpp)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  set(RQ_SIMD_FLAGS_AVX2 -mavx2 -ffp-contract=off)
  set(RQ_SIMD_FLAGS_AVX512 -mavx512f -mavx512dq -mavx512vl -ffp-contract=off)
  if(WIN32)
    list(APPEND RQ_SIMD_FLAGS_AVX2 -mstackrealign)
    list(APPEND RQ_SIMD_FLAGS_AVX512 -mstackrealign)
  endif()
  set_source_files_properties(${RQ_SIMD_SOURCES_AVX2} PROPERTIES COMPILE_OPTIONS
    "${RQ_SIMD_FLAGS_AVX2}")
  set_source_files_properties(${RQ_SIMD_SOURCES_AVX512} PROPERTIES COMPILE_OPTIONS
    "${RQ_SIMD_FLAGS_AVX512}")
endif()
# The shipped builds compile the kernels at the level the benchmarks measure (-O3, see
# docs/performance.md), whatever the build type; the option comes after the build type's.
target_compile_options(rq_dsp PRIVATE -O3)
