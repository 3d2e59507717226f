# The project configured without its tests, as a packager or a user who only
# wants the program does: it must neither ask for Qt Test nor define anything
# of the tests or the benchmark. Configures into DIR (its own, emptied
# first and removed after) and reads the targets from CMake's file API.
#
#     cmake -DSOURCE=... -DDIR=... -DGENERATOR=... -P program-only.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/codemodel.cmake)
# Asking for Qt Test at all is then an error.
quorvel_configure(${SOURCE} ${DIR} ${GENERATOR} -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON)
quorvel_targets(${DIR} names files)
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
