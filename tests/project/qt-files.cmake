# The program built with the file units' Qt back end, as the systems without
# the POSIX one build it: every unit it needs is there and links. Builds into
# DIR (its own, emptied first and removed after).
#
#     cmake -DSOURCE=... -DDIR=... -DGENERATOR=... -P qt-files.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/codemodel.cmake)
quorvel_configure(${SOURCE} ${DIR} ${GENERATOR} -DBUILD_TESTING=OFF -DQUORVEL_FILES_BACKEND=qt
  -DCMAKE_BUILD_TYPE=Debug)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_PHYSICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} --target Quorvel --parallel ${cores}
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(REMOVE_RECURSE ${DIR})
if(failed)
  message(FATAL_ERROR "the program does not build on Qt's file back end:\n${log}")
endif()
message(STATUS "the program builds on Qt's file back end")
