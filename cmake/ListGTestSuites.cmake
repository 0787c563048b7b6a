# Run after a GoogleTest executable links: lists its cases and writes the CTest file that registers them,
# one test per suite (the suite's cases in one process) and one per case only where a case must run on
# its own (SLOW: a longer limit, started first; POINTER: on an X server of its own, started by the script
# OWN_X_SERVER; ALONE: a process of its own, for a case that needs what only a fresh process has, such as a
# process-wide thread not yet started). SHARED_FILES cases, alone or in their suite, hold one lock.
#
# Inputs (-D): EXE, OUT, PREFIX, LABELS, FILTER, SLOW, POINTER, ALONE, SHARED_FILES, TIMEOUT, SLOW_TIMEOUT,
# ENVIRONMENT, OWN_X_SERVER, WORKDIR. FILTER, SLOW, POINTER, ALONE and SHARED_FILES are GoogleTest filters
# ("A.*:B.c", FILTER may add "-negatives"); ENVIRONMENT separates its entries with "|" (a ";" would split the
# command that passes it).

# A GoogleTest filter pattern ("*" and "?") as a whole-name regular expression.
function(gtest_pattern_regex pattern out)
  # Case names hold letters, digits, "_" and "/"; of the regular expression's signs only "." occurs.
  string(REPLACE "." "\\." regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  set(${out} "^${regex}$" PARENT_SCOPE)
endfunction()

function(gtest_patterns_match patterns name out)
  set(${out} FALSE PARENT_SCOPE)
  if(patterns STREQUAL "")
    return()
  endif()
  string(REPLACE ":" ";" list "${patterns}")
  foreach(pattern IN LISTS list)
    gtest_pattern_regex("${pattern}" regex)
    if(name MATCHES "${regex}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(gtest_filter_match filter name out)
  set(positive "${filter}")
  set(negative "")
  string(FIND "${filter}" "-" dash)
  if(dash GREATER_EQUAL 0)
    string(SUBSTRING "${filter}" 0 ${dash} positive)
    math(EXPR after "${dash} + 1")
    string(SUBSTRING "${filter}" ${after} -1 negative)
  endif()
  if(positive STREQUAL "")
    set(positive "*")
  endif()
  gtest_patterns_match("${positive}" "${name}" included)
  gtest_patterns_match("${negative}" "${name}" excluded)
  if(included AND NOT excluded)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# One add_test line with its properties; the bracket arguments keep names and filters as they are.
# `launcher` (may be empty) runs the executable.
function(write_test name filter timeout launcher extra_properties)
  string(REPLACE "|" ";" environment "${ENVIRONMENT}")
  set(command "")
  if(launcher)
    set(command "[==[${launcher}]==] ")
  endif()
  file(APPEND "${OUT}.new"
    "add_test([==[${name}]==] ${command}[==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABELS}]==] TIMEOUT ${timeout}"
    " WORKING_DIRECTORY [==[${WORKDIR}]==] ENVIRONMENT [==[${environment}]==] ${extra_properties})\n")
endfunction()

execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  TIMEOUT 60
  RESULT_VARIABLE result
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "Listing the cases of ${EXE} failed (${result}):\n${listing}\n${errors}")
endif()

file(WRITE "${OUT}.new" "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    if(NOT DEFINED listed_${key})
      set(listed_${key} 0)
    endif()
    math(EXPR listed_${key} "${listed_${key}} + 1")
    gtest_filter_match("${FILTER}" "${name}" wanted)
    if(NOT wanted)
      continue()
    endif()
    gtest_patterns_match("${SLOW}" "${name}" slow)
    gtest_patterns_match("${POINTER}" "${name}" pointer)
    gtest_patterns_match("${ALONE}" "${name}" alone)
    gtest_patterns_match("${SHARED_FILES}" "${name}" shared)
    set(lock "")
    if(shared)
      set(lock "RESOURCE_LOCK [==[${PREFIX}shared_files]==]")
      set(locked_${key} TRUE)
    endif()
    if(slow)
      write_test("${PREFIX}${name}" "${name}" ${SLOW_TIMEOUT} "" "COST 10000 ${lock}")
    elseif(pointer)
      write_test("${PREFIX}${name}" "${name}" ${TIMEOUT} "${OWN_X_SERVER}" "${lock}")
    elseif(alone)
      write_test("${PREFIX}${name}" "${name}" ${TIMEOUT} "" "${lock}")
    else()
      if(NOT DEFINED cases_${key})
        list(APPEND suites "${suite}")
        set(cases_${key} "")
      endif()
      list(APPEND cases_${key} "${name}")
    endif()
  endif()
endforeach()

# A suite runs in one process; its limit is the per-case limit for each case, up to the slow limit.
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  list(LENGTH cases_${key} count)
  math(EXPR timeout "${TIMEOUT} * ${count}")
  if(timeout GREATER SLOW_TIMEOUT)
    set(timeout ${SLOW_TIMEOUT})
  endif()
  if(count EQUAL listed_${key})
    set(filter "${suite}.*")
  else()
    list(JOIN cases_${key} ":" filter)
  endif()
  set(lock "")
  if(locked_${key})
    set(lock "RESOURCE_LOCK [==[${PREFIX}shared_files]==]")
  endif()
  write_test("${PREFIX}${suite}" "${filter}" ${timeout} "" "${lock}")
endforeach()
file(RENAME "${OUT}.new" "${OUT}")
