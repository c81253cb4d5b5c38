# The table window of the demo pair: one devhost run per tab ("Tabular", then the tab
# picked in the table window), each saving a screenshot of the table window into
# <build>/e2e-screens/table. A run that fails, or a picture that is missing or blank, fails.
cmake_policy(SET CMP0007 NEW)  # the empty third field stays a list element
set(OUT ${OUT}/table)
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/demo_left.wav OR NOT EXISTS ${OUT}/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()

# file name|the tab's entry|more devhost actions, the words separated by commas
set(tabs
  "time|Time|"
  "time-right|Time|--pick,Right"
  "time-page3|Time|--type,1,3"
  "frequency|Frequency|"
  "phase|Phase|"
  "speech|Speech|"
  "iso3382|ISO3382|"
  "reverb|Reveb.Time|"
  "binaural-time|Binaural [Time]|"
  "binaural-freq|Binaural [Freq]|"
  "itf|ITF|"
  "info|Other Info|")

set(failed "")
foreach(t ${tabs})
  string(REPLACE "|" ";" fields "${t}")
  list(GET fields 0 name)
  list(GET fields 1 entry)
  list(LENGTH fields n)
  set(more "")
  if(n GREATER 2)
    list(GET fields 2 more)
    string(REPLACE "," ";" more "${more}")
  endif()
  set(shot ${OUT}/${name}.bmp)
  file(REMOVE ${shot})
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN}
            --left ${OUT}/demo_left.wav --right ${OUT}/demo_right.wav
            --click Tabular --window "Table Window" --pick ${entry} ${more}
            --screenshot Z:${shot}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
    list(APPEND failed "${name} (${rc}: ${err})")
    continue()
  endif()
  if(NOT err STREQUAL "")
    list(APPEND failed "${name}: ${err}")
  endif()
  file(SIZE ${shot} size)
  # A window-sized 24-bit picture whose upper rows (the end of the file: the rows are stored
  # bottom up) show the header and the first rows of text, not one colour only.
  math(EXPR upper "${size} - 200000")
  if(upper LESS 0)
    set(upper 0)
  endif()
  file(READ ${shot} head LIMIT 8192 OFFSET ${upper} HEX)
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${head}")
  list(REMOVE_DUPLICATES bytes)
  list(LENGTH bytes distinct)
  if(size LESS 200000 OR distinct LESS 3)
    list(APPEND failed "${name}: picture too small or blank (${size} bytes, ${distinct} values)")
  endif()
  message(STATUS "${name}: ${shot}")
endforeach()
if(failed)
  message(FATAL_ERROR "tabs failed: ${failed}")
endif()
