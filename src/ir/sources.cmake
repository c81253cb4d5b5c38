# Sample files (portable): the wave reader and writer, the headerless formats, and the file
# layer under them. FileIo's system half is chosen by the build (FileIoWin32.cpp is the one
# file below the shell that includes <windows.h>: it is the system's file API, not a window).
if(WIN32)
  set(RQ_FILEIO_SYSTEM ${CMAKE_CURRENT_LIST_DIR}/FileIoWin32.cpp)
else()
  set(RQ_FILEIO_SYSTEM ${CMAKE_CURRENT_LIST_DIR}/FileIoPosix.cpp)
endif()
rq_listed(${CMAKE_CURRENT_LIST_DIR}/FileIoWin32.cpp ${CMAKE_CURRENT_LIST_DIR}/FileIoPosix.cpp)
rq_core_library(rq_ir SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileIo.cpp
  ${RQ_FILEIO_SYSTEM}
  ${CMAKE_CURRENT_LIST_DIR}/RawFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WavClass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RiffChunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WideWave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ByteSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AmbientFile.cpp)
