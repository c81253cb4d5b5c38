# File names outside the ANSI code page: a demo response copied under a Japanese folder and
# file name opens in ressoquarian-cli (its parameters are printed) and in the plug-in through
# devhost (the state saved at the end keeps the same path in UTF-8, which only a loaded
# channel does).
set(dir ${OUT}/unicode-names)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/demo_left.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()
set(named_dir "${dir}/測定")
file(MAKE_DIRECTORY "${named_dir}")
set(named "${named_dir}/インパルス応答.wav")
file(COPY_FILE ${dir}/demo_left.wav "${named}")
string(REPLACE "/" "\\" win_named "Z:${named}")

set(failed "")

execute_process(COMMAND ${WINE_RUN} ${CLI} analyze "${win_named}" --format json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\"T30_s\"" OR NOT out MATCHES "インパルス応答")
  list(APPEND failed "ressoquarian-cli: status ${rc}\n${err}\n${out}")
endif()

set(state ${dir}/state.bin)
execute_process(
  COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN} --left "${win_named}" --state Z:${state}
          --screenshot Z:${dir}/shot.bmp
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT EXISTS ${state})
  list(APPEND failed "devhost: status ${rc}\n${err}")
else()
  string(LENGTH "${win_named}" bytes)
  file(READ ${state} slot OFFSET 32 LIMIT ${bytes})
  if(NOT slot STREQUAL "${win_named}")
    list(APPEND failed "devhost: the state keeps \"${slot}\", not \"${win_named}\"")
  endif()
endif()

if(failed)
  string(JOIN "\n" text ${failed})
  message(FATAL_ERROR "${text}")
endif()
