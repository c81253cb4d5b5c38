# The filter window through the stand-in host: the window itself, and the time and spectrum
# views of the demo pair before and after its default low-pass (Butterworth 48 dB/Oct at
# 5 kHz) is switched on. Every run must succeed without a message box and write its
# picture; the views after the low-pass must differ from those before. The pictures stay in
# <build>/e2e-screens/filter for a person to look at.
set(dir ${OUT}/filter)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/demo_left.wav OR NOT EXISTS ${dir}/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()

set(open "--click,Filter,--window,Filter Window")
set(lowpass "${open},--click,IIR Filter")
# name|devhost actions, the words separated by commas
set(runs
  "filter-window|${open}"
  "filter-window-lowpass|${lowpass}"
  "time-before|"
  "time-lowpass|${lowpass},--window,main"
  "spectrum-before|--click,FFT"
  "spectrum-lowpass|${lowpass},--window,main,--click,FFT")

set(failed "")
foreach(r ${runs})
  string(FIND "${r}" "|" bar)
  string(SUBSTRING "${r}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${r}" ${from} -1 actions)
  string(REPLACE "," ";" parts "${actions}")
  set(shot ${dir}/${name}.bmp)
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN}
            --left ${dir}/demo_left.wav --right ${dir}/demo_right.wav
            ${parts} --screenshot Z:${shot}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
  string(REGEX MATCHALL "devhost:[^\n]*" lines "${err}")
  if(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
    list(APPEND failed "${name} (${rc}: ${err})")
  elseif(lines)
    list(APPEND failed "${name}: ${lines}")
  endif()
endforeach()

foreach(view time spectrum)
  if(EXISTS ${dir}/${view}-before.bmp AND EXISTS ${dir}/${view}-lowpass.bmp)
    file(SHA256 ${dir}/${view}-before.bmp before)
    file(SHA256 ${dir}/${view}-lowpass.bmp after)
    if(before STREQUAL after)
      list(APPEND failed "${view}: the low-pass left the view as it was")
    endif()
  endif()
endforeach()
if(EXISTS ${dir}/filter-window.bmp AND EXISTS ${dir}/filter-window-lowpass.bmp)
  file(SHA256 ${dir}/filter-window.bmp before)
  file(SHA256 ${dir}/filter-window-lowpass.bmp after)
  if(before STREQUAL after)
    list(APPEND failed "filter window: ticking \"IIR Filter\" did not show")
  endif()
endif()

if(failed)
  string(JOIN "\n  " text ${failed})
  message(FATAL_ERROR "filter screenshots failed:\n  ${text}")
endif()
