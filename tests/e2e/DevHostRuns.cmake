# The stand-in host's unattended runs: message boxes answered in order and reported, the
# default button once no answer is left, the host rate taken from the first wave file, the
# main window's size, and --window errors. Each run must return (the bound is far above a
# normal run; a box left open never returns), end with the status expected and write exactly
# the lines expected on stderr.
set(dir ${OUT}/devhost-runs)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir}/44k ${dir}/48k)
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} --rate 44100 Z:${dir}/44k RESULT_VARIABLE rc44)
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${dir}/48k RESULT_VARIABLE rc48)
if(NOT rc44 EQUAL 0 OR NOT rc48 EQUAL 0 OR NOT EXISTS ${dir}/44k/demo_left.wav
   OR NOT EXISTS ${dir}/48k/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc44}, ${rc48})")
endif()
file(WRITE ${dir}/not-a-wave.wav "plain text under a wave file's name\n")

set(l44 ${dir}/44k/demo_left.wav)
set(l48 ${dir}/48k/demo_left.wav)
set(r48 ${dir}/48k/demo_right.wav)
set(rate_box "devhost: message box \"Warning\": File sample rate differs from current rate.")
set(box44 "${rate_box} Sample rate will be set to 44100 Hz")
set(box48 "${rate_box} Sample rate will be set to 48000 Hz")

set(failed "")

# run(NAME RC status ARGS devhost arguments... STDERR lines...): one devhost run with a
# screenshot into NAME.bmp; devhost's lines on stderr must be those, in that order (Wine may
# add lines of its own).
function(run name)
  cmake_parse_arguments(R "" "RC" "ARGS;STDERR" ${ARGN})
  set(shot ${dir}/${name}.bmp)
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN} ${R_ARGS} --screenshot Z:${shot}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 120)
  string(REPLACE "\r" "" err "${err}")
  string(REGEX MATCHALL "\ndevhost:[^\n]*" lines "\n${err}")
  string(JOIN "" got ${lines})
  set(want "")
  foreach(line ${R_STDERR})
    string(APPEND want "\n${line}")
  endforeach()
  if(NOT "${rc}" STREQUAL "${R_RC}")
    list(APPEND failed "${name}: status ${rc}, not ${R_RC} (stderr: ${err})")
  elseif(NOT "${got}" STREQUAL "${want}")
    list(APPEND failed "${name}: stderr\n${err}\nnot${want}")
  elseif(R_RC EQUAL 0 AND NOT EXISTS ${shot})
    list(APPEND failed "${name}: no picture")
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# The width and height fields of a BMP file's header, as little-endian hex.
function(check_bmp_size name width_hex height_hex)
  set(shot ${dir}/${name}.bmp)
  if(EXISTS ${shot})
    file(READ ${shot} size HEX OFFSET 18 LIMIT 8)
    if(NOT size STREQUAL "${width_hex}${height_hex}")
      list(APPEND failed "${name}: header size ${size}, not ${width_hex}${height_hex}")
    endif()
  endif()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# The host's answer to the sample-rate query, from the callback log.
function(check_rate name log rate)
  file(STRINGS ${log} queries REGEX "^callback 11 1 ")
  if(NOT queries)
    list(APPEND failed "${name}: no rate query in the log")
  endif()
  foreach(q ${queries})
    if(NOT q MATCHES "^callback 11 1 [-0-9]+ -> ${rate}$")
      list(APPEND failed "${name}: '${q}', not ${rate}")
    endif()
  endforeach()
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# Message boxes: the given answers in order, then the default button; a wrong or an unused
# answer fails the run (the script no longer matches what the plug-in asks).
run(answered RC 0 ARGS --left ${l44} --rate 48000 --answer OK --log Z:${dir}/answered.log
    STDERR "${box44} -> OK")
check_rate(answered ${dir}/answered.log 48000)
run(default RC 0 ARGS --left ${l44} --rate 48000 STDERR "${box44} -> OK (default)")
run(in-order RC 0 ARGS --left ${l44} --right ${r48} --rate 48000 --answer OK
    STDERR "${box44} -> OK" "${box48} -> OK (default)")
run(no-such-button RC 1 ARGS --left ${l44} --rate 48000 --answer Yes
    STDERR "${box44} -> OK (default: the box has no Yes button)")
run(unused-answer RC 1 ARGS --left ${l48} --answer OK
    STDERR "devhost: 1 --answer left unused: no box asked for it")

# A file dialog in a screenshot run that nothing answers is cancelled.
run(file-dialog RC 0 ARGS --left ${l48} --click "Load IR"
    STDERR "devhost: file dialog \"Load File\" -> Cancel (nothing asked for it)")

# Without --rate the host reports the first file's rate, so the file loads without a box
# (with --rate, as above, the given rate); a file that is no readable wave leaves 48000.
run(rate-44k RC 0 ARGS --left ${l44} --log Z:${dir}/rate-44k.log)
check_rate(rate-44k ${dir}/rate-44k.log 44100)
run(rate-right-only RC 0 ARGS --right ${l44} --log Z:${dir}/rate-right-only.log)
check_rate(rate-right-only ${dir}/rate-right-only.log 44100)
foreach(file not-a-wave missing)
  execute_process(
    COMMAND ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN} --left ${dir}/${file}.wav
            --log Z:${dir}/rate-${file}.log --screenshot Z:${dir}/rate-${file}.bmp
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
  if(NOT rc EQUAL 0)
    list(APPEND failed "rate-${file}: status ${rc}")
  else()
    check_rate(rate-${file} ${dir}/rate-${file}.log 48000)
  endif()
endforeach()

# The main window's outer size is the picture's size.
run(size-800x600 RC 0 ARGS --left ${l48} --size 800 600)
check_bmp_size(size-800x600 20030000 58020000)
run(size-1024x768 RC 0 ARGS --left ${l48} --size 1024 768)
check_bmp_size(size-1024x768 00040000 00030000)

# --window: the main window by its caption, back to it by "main"; a caption that no window
# has ends the run with an error and no picture.
run(window-caption RC 0 ARGS --left ${l48} --size 800 600 --window Dialog --click FFT
    --window main)
check_bmp_size(window-caption 20030000 58020000)
run(no-such-window RC 1 ARGS --left ${l48} --window "No Such Window" --click FFT
    STDERR "devhost: no window \"No Such Window\"")
if(EXISTS ${dir}/no-such-window.bmp)
  list(APPEND failed "no-such-window: a picture was written")
endif()

if(failed)
  string(JOIN "\n" text ${failed})
  message(FATAL_ERROR "devhost runs failed:\n${text}")
endif()
