# Session and car-ambient files end to end: the demo files written by make-entry-files,
# preloaded through a restored state, their entry dialog reopened from the load button,
# entries ticked and loaded, pictures of both dialogs and of the resulting views written
# (<build>/e2e-screens/entry-dialogs), the host state saved; then devhost restarted from
# that state must give the same channels back without a dialog (it saves the same state).
set(dir ${OUT}/entry-dialogs)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${WINE_RUN} ${ENTRY_FILES} Z:${dir} RESULT_VARIABLE rc)
set(ses ${dir}/demo_session.ses)
set(qsa ${dir}/demo_ambient.qsa)
if(NOT rc EQUAL 0 OR NOT EXISTS ${ses} OR NOT EXISTS ${qsa})
  message(FATAL_ERROR "demo entry files not written (${rc})")
endif()

set(failed "")

# devhost(NAME args...): one run that must end with status 0 and report no box or dialog.
function(devhost name)
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN} ${ARGN}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
  string(REPLACE "\r" "" err "${err}")
  string(REGEX MATCHALL "\ndevhost:[^\n]*" lines "\n${err}")
  if(NOT rc EQUAL 0 OR lines)
    list(APPEND failed "${name}: status ${rc}, stderr:\n${err}")
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# The first 16 bytes of a state (session slots, ambient slots) as hex.
function(check_slots name state want)
  if(NOT EXISTS ${state})
    list(APPEND failed "${name}: no state written")
  else()
    file(READ ${state} slots HEX LIMIT 16)
    if(NOT slots STREQUAL want)
      list(APPEND failed "${name}: slots ${slots}, not ${want}")
    endif()
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

function(check_pictures)
  foreach(p ${ARGN})
    if(NOT EXISTS ${dir}/${p}.bmp)
      list(APPEND failed "no picture ${p}.bmp")
    endif()
  endforeach()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# A session: channels 0 and 3 preloaded; the dialog shows them ticked; 3 unticked, 2
# ticked, loaded as the pair (0, 2); the spectrum in dBSPL (offered only with calibrations).
devhost(session --left ${ses} --right ${ses} --left-entry 0 --right-entry 3
  --state Z:${dir}/session.state
  --click "Load IR" --window "Load Session (demo_session.ses)"
  --shot Z:${dir}/session-dialog.bmp --tick 3 --tick 2 --click "Load IR"
  --window main --click FFT --pick dBSPL --screenshot Z:${dir}/session-views.bmp)
check_slots(session ${dir}/session.state "0000000002000000ffffffffffffffff")
file(COPY_FILE ${dir}/session.state ${dir}/session-before.state)
devhost(session-restart --state Z:${dir}/session.state --click FFT --pick dBSPL
  --screenshot Z:${dir}/session-restored.bmp)
file(READ ${dir}/session-before.state before HEX)
file(READ ${dir}/session.state after HEX)
if(NOT before STREQUAL after)
  list(APPEND failed "session-restart: the state saved after the restart differs")
endif()

# An ambient file: "Left ear Total" preloaded; the dialog at the seat "Row 1 - Right" adds
# "Right ear Total"; the pair loaded; the restart reads it at the driver's seat.
devhost(ambient --left ${qsa} --left-entry 18 --state Z:${dir}/ambient.state
  --click "Load IR" --window "Load Session (demo_ambient.qsa)" --pick "Row 1 - Right"
  --tick 19 --shot Z:${dir}/ambient-dialog.bmp --click "Load IR"
  --window main --screenshot Z:${dir}/ambient-views.bmp)
check_slots(ambient ${dir}/ambient.state "ffffffffffffffff1200000013000000")
devhost(ambient-restart --state Z:${dir}/ambient.state --screenshot Z:${dir}/ambient-restored.bmp)
check_slots(ambient-restart ${dir}/ambient.state "ffffffffffffffff1200000013000000")

check_pictures(session-dialog session-views session-restored ambient-dialog ambient-views
  ambient-restored)
if(failed)
  string(JOIN "\n" text ${failed})
  message(FATAL_ERROR "${text}")
endif()
