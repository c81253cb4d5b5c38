# The channel store and its pipeline, the results engine, the view catalogue and the units.
rq_core_test(engine_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ChannelStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewCatalogueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnitsTest.cpp
  LIBS rq_engine)
