# Writes the demo pair, then one devhost run per view, each saving a screenshot of the main
# window. A run that fails, or a picture that is missing or blank, fails the test.
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/demo_left.wav OR NOT EXISTS ${OUT}/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()

# name|devhost actions, the words separated by commas
set(views
  "time|"
  "spectrum|--click,FFT"
  "phase|--click,Phase"
  "etc|--click,Other"
  "clarity|--click,Other,--pick,Clarity"
  "mtf|--click,Other,--pick,MTF"
  "iacc-time|--click,Other,--pick,Binaural"
  "ild|--click,Other,--pick,Binaural,--pick,ILD")

set(failed "")
foreach(v ${views})
  string(FIND "${v}" "|" bar)
  string(SUBSTRING "${v}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${v}" ${from} -1 actions)
  string(REPLACE "," ";" parts "${actions}")
  set(shot ${OUT}/${name}.bmp)
  file(REMOVE ${shot})
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN}
            --left ${OUT}/demo_left.wav --right ${OUT}/demo_right.wav
            ${parts} --screenshot Z:${shot}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
    list(APPEND failed "${name} (${rc}: ${err})")
    continue()
  endif()
  if(NOT err STREQUAL "")
    list(APPEND failed "${name}: ${err}")
  endif()
  file(SIZE ${shot} size)
  # A window-sized 24-bit picture; and not one colour only (the graph and the strip differ).
  file(READ ${shot} head LIMIT 4096 OFFSET 200000 HEX)
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${head}")
  list(REMOVE_DUPLICATES bytes)
  list(LENGTH bytes distinct)
  if(size LESS 100000 OR distinct LESS 3)
    list(APPEND failed "${name}: picture too small or blank (${size} bytes, ${distinct} values)")
  endif()
  message(STATUS "${name}: ${shot}")
endforeach()
if(failed)
  message(FATAL_ERROR "views failed: ${failed}")
endif()
