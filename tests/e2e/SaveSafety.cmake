# The DLL's three savers through the stand-in host (Save IR, the table's Export, the graph's
# "S") in the save-safety cases only a POSIX system under Wine has: a POSIX symbolic link at
# the name (Wine shows it as a plain file; the file it names must be replaced and the link
# stay), a file whose mode has no write bit (Wine's read-only attribute: refused, the file
# byte-identical), and a file-size limit (ulimit -f), which kills a Windows process under
# Wine: the old file must be byte-identical and no temporary file may be left, also then.
# The other cases run in the Windows tests (FileCommandsTest, TableWindowTest,
# GraphExportTest). Files in <OUT>/save-safety.
set(dir ${OUT}/save-safety)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${WINE_RUN} ${DEMO_IR} Z:${dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${dir}/demo_right.wav)
  message(FATAL_ERROR "demo responses not written (${rc})")
endif()

# The old content of every target: 20000 bytes, more than the file-size limit below lets a
# save write.
string(REPEAT "old content of the file. " 800 old)

set(failed "")

# save(SAVER CASE EXT LIMIT): one devhost run saving to the case's name; LIMIT "" or a file
# size limit in blocks for ulimit -f. Sets `err` and `rc` in the caller.
function(save saver kase ext limit)
  set(case_dir ${dir}/${saver}-${kase})
  string(REPLACE "/" "\\" target_win "Z:${case_dir}/target${ext}")
  if(saver STREQUAL "save-ir")
    set(steps --save-as ${target_win} --click "Save IR")
  elseif(saver STREQUAL "export")
    set(steps --click Tabular --window "Table Window" --save-as ${target_win} --click Export)
  else()
    set(steps --save-as ${target_win} --graph-button S)
  endif()
  set(cmd ${WINE_RUN} ${DEVHOST} --dll Z:${PLUGIN} --left Z:${dir}/demo_left.wav
          --right Z:${dir}/demo_right.wav ${steps} --exit-after 0)
  if(NOT limit STREQUAL "")
    # The Wine server is up already (earlier runs started it): only the saving process
    # runs under the limit.
    set(cmd sh -c "ulimit -f ${limit} && exec \"$@\"" sh ${cmd})
  endif()
  execute_process(COMMAND ${cmd} RESULT_VARIABLE run_rc ERROR_VARIABLE run_err OUTPUT_QUIET
                  TIMEOUT 120)
  string(REPLACE "\r" "" run_err "${run_err}")
  set(rc "${run_rc}" PARENT_SCOPE)
  set(err "${run_err}" PARENT_SCOPE)
endfunction()

# The names in a case's folder, sorted, as one string.
function(names_in folder out)
  file(GLOB names RELATIVE ${folder} ${folder}/* ${folder}/.*)
  list(REMOVE_ITEM names . ..)
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

foreach(saver save-ir export picture)
  if(saver STREQUAL "save-ir")
    set(ext .wav)
  elseif(saver STREQUAL "export")
    set(ext .txt)
  else()
    set(ext .bmp)
  endif()

  # A POSIX symbolic link: the file it names is replaced, the link stays a link.
  set(case_dir ${dir}/${saver}-link)
  file(MAKE_DIRECTORY ${case_dir})
  file(WRITE ${case_dir}/linked${ext} "${old}")
  file(CREATE_LINK linked${ext} ${case_dir}/target${ext} SYMBOLIC)
  save(${saver} link ${ext} "")
  file(READ ${case_dir}/linked${ext} now)
  names_in(${case_dir} names)
  if(NOT IS_SYMLINK ${case_dir}/target${ext})
    list(APPEND failed "${saver}, link: the link was replaced by a file (${rc}: ${err})")
  elseif(now STREQUAL old OR now STREQUAL "")
    list(APPEND failed "${saver}, link: the file it names was not replaced (${rc}: ${err})")
  elseif(NOT names STREQUAL "linked${ext};target${ext}")
    list(APPEND failed "${saver}, link: left ${names}")
  endif()

  # A file without a write bit: refused, byte-identical, the user told (devhost reports every
  # message box on its standard error).
  set(case_dir ${dir}/${saver}-read-only)
  file(MAKE_DIRECTORY ${case_dir})
  file(WRITE ${case_dir}/target${ext} "${old}")
  file(CHMOD ${case_dir}/target${ext} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  save(${saver} read-only ${ext} "")
  file(READ ${case_dir}/target${ext} now)
  names_in(${case_dir} names)
  if(NOT now STREQUAL old)
    list(APPEND failed "${saver}, read-only: the file changed (${rc}: ${err})")
  elseif(NOT err MATCHES "devhost: message box \"(Warning|Error)\"")
    list(APPEND failed "${saver}, read-only: the user was not told (${rc}: ${err})")
  elseif(NOT names STREQUAL "target${ext}")
    list(APPEND failed "${saver}, read-only: left ${names}")
  endif()
  file(CHMOD ${case_dir}/target${ext} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  # A file-size limit of 16 blocks: whatever becomes of the process, the old file stays and
  # no temporary file is left.
  set(case_dir ${dir}/${saver}-size-limit)
  file(MAKE_DIRECTORY ${case_dir})
  file(WRITE ${case_dir}/target${ext} "${old}")
  save(${saver} size-limit ${ext} 16)
  file(READ ${case_dir}/target${ext} now)
  names_in(${case_dir} names)
  if(NOT now STREQUAL old)
    list(APPEND failed "${saver}, size limit: the file changed (${rc}: ${err})")
  elseif(NOT names STREQUAL "target${ext}")
    list(APPEND failed "${saver}, size limit: left ${names} (${rc})")
  else()
    message(STATUS "${saver}, size limit: the run ended with ${rc}; the file is as it was")
  endif()
endforeach()

if(failed)
  string(JOIN "\n" text ${failed})
  message(FATAL_ERROR "${text}")
endif()
