# End to end with the stand-in host, under Xvfb (xvfb-run -a ctest ...):
# - devhost_views_e2e: the demo pair loaded through a restored state, every view built so
#   far reached with --click / --pick, and a screenshot of each written into
#   <build>/e2e-screens for a person to look at;
# - devhost_runs_e2e: message boxes answered and reported, the host rate taken from the
#   first file, the window size and --window (its files in <build>/e2e-screens/devhost-runs);
# - unicode_names_e2e: a response named in Japanese opens in the plug-in (through devhost)
#   and in ressoquarian-cli.
# - devhost_table_e2e: the table window of the demo pair, a screenshot of every tab in
#   <build>/e2e-screens/table.
# - devhost_entries_e2e: session and car-ambient entries through both dialogs, and back
#   from the saved state (<build>/e2e-screens/entry-dialogs).
# - devhost_table_copy_e2e: cells of the table selected and copied, the clipboard's text
#   checked and a picture of the selection (<build>/e2e-screens/table-copy).
# The timeout only keeps a hung Wine process from stalling a test run for ever.
function(rq_devhost_e2e name script)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run
      -DDEVHOST=$<TARGET_FILE:devhost>
      -DDEMO_IR=$<TARGET_FILE:make-demo-ir>
      -DENTRY_FILES=$<TARGET_FILE:make-entry-files>
      -DPLUGIN=$<TARGET_FILE:Ressoquarian>
      -DCLI=$<TARGET_FILE:ressoquarian-cli>
      -DOUT=${CMAKE_BINARY_DIR}/e2e-screens
      -P ${CMAKE_CURRENT_LIST_DIR}/${script})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" TIMEOUT 900)
endfunction()

if(WIN32)
  rq_devhost_e2e(devhost_views_e2e ViewScreenshots.cmake)
  rq_devhost_e2e(devhost_runs_e2e DevHostRuns.cmake)
  rq_devhost_e2e(unicode_names_e2e UnicodeNames.cmake)
  rq_devhost_e2e(devhost_table_e2e TableScreenshots.cmake)
  rq_devhost_e2e(devhost_entries_e2e EntryDialogRuns.cmake)
  rq_devhost_e2e(devhost_table_copy_e2e TableCopy.cmake)
endif()
if(WIN32)
  rq_devhost_e2e(devhost_view3d_e2e View3DScreenshots.cmake)
endif()
# - devhost_save_safety_e2e: Save IR, Export and "S" onto a POSIX link, a file without write
#   bits and under a file-size limit (<build>/e2e-screens/save-safety).
if(WIN32)
  rq_devhost_e2e(devhost_save_safety_e2e SaveSafety.cmake)
endif()
# - devhost_graph_e2e: the graph's mouse, wheel, keys and toolbar, and the picture "S" saves
#   compared with a screenshot (by Pillow, skipped without it); pictures in
#   <build>/e2e-screens/graph-interaction.
if(WIN32)
  find_program(RQ_E2E_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT RQ_E2E_PYTHON)
    find_program(RQ_E2E_PYTHON python3)
  endif()
  add_test(NAME devhost_graph_e2e
    COMMAND ${CMAKE_COMMAND}
      -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run
      -DDEVHOST=$<TARGET_FILE:devhost>
      -DDEMO_IR=$<TARGET_FILE:make-demo-ir>
      -DPLUGIN=$<TARGET_FILE:Ressoquarian>
      -DPYTHON=${RQ_E2E_PYTHON}
      -DOUT=${CMAKE_BINARY_DIR}/e2e-screens
      -P ${CMAKE_CURRENT_LIST_DIR}/GraphInteraction.cmake)
  set_tests_properties(devhost_graph_e2e PROPERTIES
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" TIMEOUT 900)
endif()
