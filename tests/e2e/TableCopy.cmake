# Copying from the table window through devhost, as a user pastes a tab into a spreadsheet:
# the demo pair, "Tabular", a selection dragged in the grid or Ctrl+A, Ctrl+C; devhost writes
# the clipboard's text and a picture of the window with the selection into
# <build>/e2e-screens/table-copy. The text must be the tab-separated rows of the cells.
set(dir ${OUT}/table-copy)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/demo_left.wav OR NOT EXISTS ${dir}/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()

set(failed "")

# copy(NAME TAB entry STEPS grid steps... LINES n TABS n FIRST text): one run; the copied text
# must hold n lines ended by CR LF, each with that many tabs, the first one as given.
function(copy name)
  cmake_parse_arguments(C "" "TAB;LINES;TABS;FIRST" "STEPS" ${ARGN})
  set(text ${dir}/${name}.txt)
  set(shot ${dir}/${name}.bmp)
  file(REMOVE ${text} ${shot})
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN}
            --left ${dir}/demo_left.wav --right ${dir}/demo_right.wav
            --click Tabular --window "Table Window" --pick ${C_TAB} ${C_STEPS}
            --grid-key Ctrl+C --clipboard Z:${text} --screenshot Z:${shot}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${text} OR NOT EXISTS ${shot})
    set(failed "${failed}; ${name}: run failed (${rc}: ${err})" PARENT_SCOPE)
    return()
  endif()
  # The line ends from the bytes (a text read drops the CRs): every LF after a CR, no CR
  # alone.
  file(READ ${text} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REGEX MATCHALL "0a " lf "${bytes}")
  string(REGEX MATCHALL "0d " cr "${bytes}")
  string(REGEX MATCHALL "0d 0a " crlf "${bytes}")
  list(LENGTH lf nlf)
  list(LENGTH cr ncr)
  list(LENGTH crlf ends)
  file(READ ${text} unix)
  string(REGEX MATCHALL "[^\n]*\n" lines "${unix}")
  list(LENGTH lines n)
  string(REGEX REPLACE "[^\n]*\n" "" rest "${unix}")
  set(problems "")
  if(NOT n EQUAL C_LINES OR NOT ends EQUAL n OR NOT nlf EQUAL n OR NOT ncr EQUAL n
     OR NOT rest STREQUAL "")
    list(APPEND problems "${n} lines (${ends} CR LF), want ${C_LINES} each ended by CR LF")
  endif()
  foreach(line ${lines})
    string(REGEX MATCHALL "\t" tabs "${line}")
    list(LENGTH tabs t)
    if(NOT t EQUAL C_TABS)
      list(APPEND problems "a line with ${t} tabs: ${line}")
      break()
    endif()
  endforeach()
  if(n GREATER 0)
    list(GET lines 0 first)
    string(REPLACE "\n" "" first "${first}")
    if(NOT first STREQUAL C_FIRST)
      list(APPEND problems "first line '${first}', want '${C_FIRST}'")
    endif()
  endif()
  if(problems)
    set(failed "${failed}; ${name}: ${problems}" PARENT_SCOPE)
  endif()
  message(STATUS "${name}: ${text}, ${shot}")
endfunction()

# The header cell of the first column down to the third data row of the second: the header
# line, the peak line and the first two bins.
copy(frequency-block TAB Frequency STEPS --grid-drag 20 5 120 48
     LINES 4 TABS 1 FIRST "Frequency [Hz]\tFFT [dB]")
# A whole tab: the header and one line a band.
copy(reverb-all TAB Reveb.Time STEPS --grid-key Ctrl+A
     LINES 23 TABS 3 FIRST "Frequency [Hz]\tEDT [ms]\tT20 [ms]\tT30 [ms]")

if(failed)
  message(FATAL_ERROR "copies failed${failed}")
endif()
