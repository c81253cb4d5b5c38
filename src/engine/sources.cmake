# The results engine, the channel store with its pipeline, the view catalogue and the unit
# conversions: the portable middle layer every consumer of results asks.
rq_core_library(rq_engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BandQuantities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewCatalogue.cpp
  DEPS rq_params rq_analysis rq_dsp)
