# Two libraries: the spectral kernels, decay curves and band banks (rq_analysis), and the
# room-acoustic, speech and binaural parameters on top of them (rq_params).
include(${CMAKE_CURRENT_LIST_DIR}/spectral.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/params.cmake OPTIONAL)
