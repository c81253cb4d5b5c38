# The 3D window through devhost: the demo pair loaded, "3D View" clicked, each data kind
# picked, in surface and in time-slice mode, and a picture of the window written into
# <build>/e2e-screens/view3d for a person to look at. A run that fails, or a plot area of
# one colour only, fails the test.
file(MAKE_DIRECTORY ${OUT}/view3d)
if(NOT EXISTS ${OUT}/demo_left.wav OR NOT EXISTS ${OUT}/demo_right.wav)
  execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${OUT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo responses not written (${rc})")
  endif()
endif()

set(kinds "FFT|fft" "FFT SPL|fft-spl" "ETC|etc" "Schroeder|schroeder" "IACC|iacc" "ITD|itd")
set(failed "")
foreach(k ${kinds})
  string(FIND "${k}" "|" bar)
  string(SUBSTRING "${k}" 0 ${bar} entry)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${k}" ${from} -1 name)
  foreach(mode surface slices)
    set(extra "")
    if(mode STREQUAL "slices")
      set(extra --click "Time Slices")
    endif()
    set(shot ${OUT}/view3d/${name}-${mode}.bmp)
    file(REMOVE ${shot})
    execute_process(
      COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN}
              --left ${OUT}/demo_left.wav --right ${OUT}/demo_right.wav
              --click "3D View" --window "3D Window" --pick "${entry}" ${extra}
              --screenshot Z:${shot}
      RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
      list(APPEND failed "${name} ${mode} (${rc}: ${err})")
      continue()
    endif()
    # The middle of the plot area: the data's colours, not the background alone.
    file(SIZE ${shot} size)
    math(EXPR middle "${size} * 3 / 5")
    file(READ ${shot} head LIMIT 6000 OFFSET ${middle} HEX)
    string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${head}")
    list(REMOVE_DUPLICATES bytes)
    list(LENGTH bytes distinct)
    if(distinct LESS 16)
      list(APPEND failed "${name} ${mode}: plot looks empty (${distinct} byte values)")
    endif()
    message(STATUS "${name} ${mode}: ${shot}")
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "3D views failed: ${failed}")
endif()
