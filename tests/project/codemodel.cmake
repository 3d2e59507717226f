# The project configured into a folder of a check's own, and its targets as
# CMake's file API describes them; included by the project checks.

# Configures SOURCE into DIR (emptied first) with the further arguments
# given; a failed configure ends the check with its log.
function(quorvel_configure source dir generator)
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/.cmake/api/v1/query/codemodel-v2 "")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${dir} -G ${generator} ${ARGN}
    RESULT_VARIABLE failed
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
  if(failed)
    file(REMOVE_RECURSE ${dir})
    message(FATAL_ERROR "configuring with ${ARGN} failed:\n${log}")
  endif()
endfunction()

# NAMES and FILES: each target's name and the reply file that describes it.
function(quorvel_targets dir names files)
  file(GLOB index ${dir}/.cmake/api/v1/reply/index-*.json)
  file(READ ${index} json)
  string(JSON model GET ${json} reply codemodel-v2 jsonFile)
  file(READ ${dir}/.cmake/api/v1/reply/${model} json)
  string(JSON targets GET ${json} configurations 0 targets)
  string(JSON count LENGTH ${targets})
  math(EXPR last "${count} - 1")
  set(n)
  set(f)
  foreach(i RANGE ${last})
    string(JSON name GET ${targets} ${i} name)
    string(JSON file GET ${targets} ${i} jsonFile)
    list(APPEND n ${name})
    list(APPEND f ${dir}/.cmake/api/v1/reply/${file})
  endforeach()
  set(${names} ${n} PARENT_SCOPE)
  set(${files} ${f} PARENT_SCOPE)
endfunction()
