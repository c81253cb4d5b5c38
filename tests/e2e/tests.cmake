# End to end with the stand-in host: the demo pair loaded through a restored state, every
# view built so far reached with --click / --pick, and a screenshot of each written into
# <build>/e2e-screens for a person to look at. Run under Xvfb (xvfb-run -a ctest ...).
if(WIN32 AND TARGET devhost AND TARGET make-demo-ir)
  add_test(NAME devhost_views_e2e
    COMMAND ${CMAKE_COMMAND}
      -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run
      -DDEVHOST=$<TARGET_FILE:devhost>
      -DDEMO_IR=$<TARGET_FILE:make-demo-ir>
      -DPLUGIN=$<TARGET_FILE:Ressoquarian>
      -DOUT=${CMAKE_BINARY_DIR}/e2e-screens
      -P ${CMAKE_CURRENT_LIST_DIR}/ViewScreenshots.cmake)
  set_tests_properties(devhost_views_e2e PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
endif()
