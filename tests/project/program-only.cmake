# The project configured without its tests, as a packager or a user who only
# wants the program does: it must neither ask for Qt Test nor define anything
# of the tests or the benchmark. Configures into DIR (its own, emptied
# first and removed after) and reads the targets from CMake's file API.
#
#     cmake -DSOURCE=... -DDIR=... -DGENERATOR=... -P program-only.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${DIR})
file(WRITE ${DIR}/.cmake/api/v1/query/codemodel-v2 "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${DIR} -G ${GENERATOR}
    -DBUILD_TESTING=OFF
    # Asking for Qt Test at all is then an error.
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
  RESULT_VARIABLE failed
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(failed)
  file(REMOVE_RECURSE ${DIR})
  message(FATAL_ERROR "configuring with BUILD_TESTING=OFF failed:\n${log}")
endif()

file(GLOB index ${DIR}/.cmake/api/v1/reply/index-*.json)
file(READ ${index} json)
string(JSON model GET ${json} reply codemodel-v2 jsonFile)
file(READ ${DIR}/.cmake/api/v1/reply/${model} json)
string(JSON targets GET ${json} configurations 0 targets)
string(JSON count LENGTH ${targets})
math(EXPR last "${count} - 1")
set(names)
foreach(i RANGE ${last})
  string(JSON name GET ${targets} ${i} name)
  list(APPEND names ${name})
endforeach()
file(REMOVE_RECURSE ${DIR})

if(NOT Quorvel IN_LIST names)
  message(FATAL_ERROR "no program target among: ${names}")
endif()
set(extra ${names})
list(FILTER extra INCLUDE REGEX "^tst_|_bench|_modal$|_saver$|_trace$")
if(extra)
  message(FATAL_ERROR "built without tests, yet defined: ${extra}")
endif()
message(STATUS "targets: ${names}")
