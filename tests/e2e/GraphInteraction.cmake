# The graph used as a user would, through devhost's --drag, --double-click, --wheel, --key and
# --graph-button: a rubber band on the first 50 ms of the demo pair's time view, a wheel zoom
# on the log spectrum, "-" and "+" on the log spectrum (about the middle of the decades
# shown), a pan, the data cursor with its read-out moved by the keys, the read-out at the
# first peak, the read-out after a click whose nearest point lies below the plot, a marker
# and distance drag, a dragged arrival marker with its label, the IR selectors at the home
# range and the start one dragged from the plot's edge, the way home (a double-click
# after a band, the Home key after the wheel), whose picture must be the unzoomed one, and
# "S" saving the graph, whose file must show exactly what the screenshot of the same run
# shows. Pictures in <OUT>/graph-interaction.
# Graph client pixels below: the plot starts 65 pixels in from the left and the top.
set(dir ${OUT}/graph-interaction)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()

set(failed "")
function(run name)
  set(shot ${dir}/${name}.bmp)
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN}
            --left Z:${dir}/demo_left.wav --right Z:${dir}/demo_right.wav
            ${ARGN} --screenshot Z:${shot}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
  string(REPLACE "\r" "" err "${err}")
  string(REGEX MATCHALL "devhost:[^\n]*" lines "${err}")
  set(unexpected "")
  foreach(line ${lines})
    if(NOT line MATCHES "^devhost: file dialog \"Save File\" -> ")
      list(APPEND unexpected "${line}")
    endif()
  endforeach()
  if(NOT rc EQUAL 0 OR NOT EXISTS ${shot} OR unexpected)
    list(APPEND failed "${name} (${rc}: ${err})")
  else()
    message(STATUS "${name}: ${shot}")
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# 0 .. 1.2 s over the plot's 710 columns: 50 ms end 30 columns in.
run(band-first-50ms --drag 66 66 95 460)
run(wheel-log-spectrum --click FFT --click "Log Scale" --wheel 300 250 3)
run(log-spectrum-minus --click FFT --click "Log Scale" --graph-button "-")
run(log-spectrum-plus --click FFT --click "Log Scale" --graph-button "+")
run(pan --graph-button ">" --drag 400 250 250 250)
run(cursor-read-out --graph-button M --drag 300 260 300 260 --key Right --key Right --key Up)
# The left channel's direct sound (29490 at 10 ms, one sample wide) peaks at about (71, 131):
# a click just beside its tip reads the peak, "x: 0.01000, y: 29490.00000", and with the
# units (U) "x: 0.01000 sec, y: 29490.00000".
run(cursor-at-peak --graph-button M --drag 72 135 72 135)
run(cursor-at-peak-units --graph-button M --key U --drag 72 135 72 135)
# The log spectrum zoomed to about 1 .. 30 Hz and then to the levels above both curves (about
# 3 .. 19 dB): a click, whose nearest point lies below the plot, places no marker and leaves
# the read-out shown at the bottom edge with its arrow.
run(cursor-off-plot --click FFT --click "Log Scale" --drag 66 66 299 460 --drag 66 71 776 176
    --graph-button M --drag 67 260 67 260)
run(marker-distance --graph-button M --drag 120 260 300 260)
# The left arrival marker (10 ms) lies in column 71.
run(arrival-dragged --click "Show Arrival" --drag 71 200 140 200)
# "Show IR Selectors" at the home range: the selectors lie on the first and the last sample,
# the plot's edges, and are drawn beside the frame (the start in column 67); the start is
# grabbed there and dragged 60 columns in.
run(selectors-home --click "Show IR Selectors")
run(selector-start-dragged --click "Show IR Selectors" --drag 67 200 127 200)
# Home: back to the range the time view starts with, the picture of a run without steps.
run(home-view)
run(home-after-band --drag 66 66 95 460 --double-click 300 260)
run(home-key-after-wheel --wheel 300 250 5 --key Home)
foreach(name home-after-band home-key-after-wheel)
  if(EXISTS ${dir}/${name}.bmp AND EXISTS ${dir}/home-view.bmp)
    file(SHA256 ${dir}/${name}.bmp got)
    file(SHA256 ${dir}/home-view.bmp want)
    if(NOT got STREQUAL want)
      list(APPEND failed "${name}: the picture is not the home view's")
    endif()
  endif()
endforeach()
# The file dialog takes Windows separators only.
string(REPLACE "/" "\\" saved_win "Z:${dir}/saved-by-S.bmp")
run(saved --save-as ${saved_win} --graph-button S)

if(EXISTS ${dir}/saved-by-S.bmp AND EXISTS ${dir}/saved.bmp)
  execute_process(
    COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/compare_saved_bitmap.py
            ${dir}/saved-by-S.bmp ${dir}/saved.bmp
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 77)
    message(STATUS "${out}")
  elseif(NOT rc EQUAL 0)
    list(APPEND failed "saved bitmap: ${out}")
  endif()
else()
  list(APPEND failed "saved bitmap: no file written by S")
endif()
if(failed)
  message(FATAL_ERROR "graph interaction runs failed: ${failed}")
endif()
