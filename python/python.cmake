# The Python module `ressoquarian` (pybind11 over the command-line tool's library), built by
# the native configuration into <build>/python, where PYTHONPATH finds it; installed with
# `cmake --install <build> --component python` into the interpreter's site-packages.
#
# The interpreter: Python3_EXECUTABLE when given, else the first of Debian's /usr/bin/python3
# and the python3 on PATH that imports numpy (the module's arrays and the tests need it; a
# python3 first on PATH may be an interpreter of its own without the system's packages).
if(NOT Python3_EXECUTABLE)
  find_program(RQ_PATH_PYTHON3 python3)
  foreach(candidate /usr/bin/python3 ${RQ_PATH_PYTHON3})
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE no_numpy
                      OUTPUT_QUIET ERROR_QUIET)
      if(no_numpy EQUAL 0)
        set(Python3_EXECUTABLE ${candidate} CACHE FILEPATH "The interpreter of the Python module")
        break()
      endif()
    endif()
  endforeach()
endif()
set(RQ_PYTHON_DIR ${CMAKE_CURRENT_LIST_DIR})
rq_listed(${RQ_PYTHON_DIR}/module/Module.cpp)
find_package(Python3 COMPONENTS Interpreter Development.Module)
find_package(pybind11 CONFIG QUIET)
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(WARNING "The Python module is not built: tools/install-deps installs python3-dev, "
                  "pybind11-dev and python3-numpy (or give -DRQ_PYTHON=OFF)")
  return()
endif()

set(RQ_PYTHON_OUT ${CMAKE_BINARY_DIR}/python/ressoquarian)
pybind11_add_module(rq_python MODULE ${RQ_PYTHON_DIR}/module/Module.cpp)
set_target_properties(rq_python PROPERTIES OUTPUT_NAME _core
                      LIBRARY_OUTPUT_DIRECTORY ${RQ_PYTHON_OUT})
target_link_libraries(rq_python PRIVATE rq_cli)

# The package's Python files beside the extension.
set(RQ_PYTHON_FILES __init__.py distributed.py _frame.py)
set(copied)
foreach(f ${RQ_PYTHON_FILES})
  if(NOT EXISTS ${RQ_PYTHON_DIR}/ressoquarian/${f})
    message(FATAL_ERROR "listed Python file ressoquarian/${f} does not exist")
  endif()
  add_custom_command(OUTPUT ${RQ_PYTHON_OUT}/${f}
                     COMMAND ${CMAKE_COMMAND} -E copy ${RQ_PYTHON_DIR}/ressoquarian/${f}
                             ${RQ_PYTHON_OUT}/${f}
                     DEPENDS ${RQ_PYTHON_DIR}/ressoquarian/${f})
  list(APPEND copied ${RQ_PYTHON_OUT}/${f})
endforeach()
file(GLOB found RELATIVE ${RQ_PYTHON_DIR}/ressoquarian ${RQ_PYTHON_DIR}/ressoquarian/*.py)
foreach(f ${found})
  list(FIND RQ_PYTHON_FILES ${f} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "python/ressoquarian/${f} is in the tree but not in RQ_PYTHON_FILES")
  endif()
endforeach()
add_custom_target(rq_python_package ALL DEPENDS ${copied})
add_dependencies(rq_python rq_python_package)

# The interpreter's own site folder (a virtual environment's when its interpreter is the one
# configured), unless RQ_PYTHON_SITE names another.
if(RQ_PYTHON_SITE)
  set(site ${RQ_PYTHON_SITE})
else()
  execute_process(COMMAND ${Python3_EXECUTABLE} -c
                          "import sysconfig; print(sysconfig.get_path('platlib'))"
                  OUTPUT_VARIABLE site OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
install(TARGETS rq_python LIBRARY DESTINATION ${site}/ressoquarian COMPONENT python
        EXCLUDE_FROM_ALL)
foreach(f ${RQ_PYTHON_FILES})
  install(FILES ${RQ_PYTHON_DIR}/ressoquarian/${f} DESTINATION ${site}/ressoquarian
          COMPONENT python EXCLUDE_FROM_ALL)
endforeach()

if(BUILD_TESTING)
  # pytest over the module: against the command-line tool's own output, real responses and a
  # local Dask cluster on the loopback interface.
  get_filename_component(RQ_PYTHON_SHARED_IR ${CMAKE_SOURCE_DIR}/../shared/ir ABSOLUTE)
  add_test(NAME python_tests
           COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${RQ_PYTHON_DIR}/tests)
  set(environment PYTHONPATH=${CMAKE_BINARY_DIR}/python PYTHONDONTWRITEBYTECODE=1
      RQ_CLI=$<TARGET_FILE:ressoquarian-cli> RQ_ENTRY_FILES=$<TARGET_FILE:make-entry-files>
      RQ_SHARED_IR=${RQ_PYTHON_SHARED_IR})
  set_tests_properties(python_tests PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}")
endif()
