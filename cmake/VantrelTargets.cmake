# Helpers every folder uses to declare its tests, benchmarks and fuzz targets.

# Fuzz runs get their sanitizer settings here; test executables carry theirs (tests/support/sanitizer_defaults.cpp).
set(VANTREL_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# vantrel_add_test_suite(<area> SOURCES ... [LIBRARIES ...] [SLOW gtest-filter] [GL])
# One GoogleTest executable per area, named <area>_tests, labelled <area> for `ctest -L <area>`.
# Each case may take 120 s; the cases SLOW names (scans that start the process hundreds of times)
# may take 1800 s, so a loaded two-core machine slows them without failing them (they judge their
# own progress by what they have done, not by the clock). GL marks suites that open
# GL contexts (see tests/support/gl_leak_unwind.cpp).
function(vantrel_add_test_suite area)
  cmake_parse_arguments(ARG "GL" "SLOW;POINTER" "SOURCES;LIBRARIES" ${ARGN})
  set(target ${area}_tests)
  add_executable(${target} ${ARG_SOURCES})
  if(VANTREL_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/sanitizer_defaults.cpp)
    if(ARG_GL)
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gl_leak_unwind.cpp)
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} vantrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Parsing GoogleTest's headers is most of what compiling a small case costs.
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  set(filter "*")
  if(ARG_SLOW)
    set(filter "-${ARG_SLOW}")
    gtest_discover_tests(${target}
      TEST_FILTER "${ARG_SLOW}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${area} TIMEOUT 1800)
  endif()
  # Cases that move the X pointer or the focus, or read a window's pixels back from the X server, run
  # alone: another suite's window opened meanwhile on the shared server can take their clicks and keys,
  # or cover what they read.
  if(ARG_POINTER)
    if(filter STREQUAL "*")
      set(filter "-${ARG_POINTER}")
    else()
      set(filter "${filter}:${ARG_POINTER}")
    endif()
    gtest_discover_tests(${target}
      TEST_FILTER "${ARG_POINTER}"
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${area} TIMEOUT 120 RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${target}
    TEST_FILTER "${filter}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${area} TIMEOUT 120)
endfunction()

# vantrel_add_benchmark(<name> SOURCES ... [LIBRARIES ...])
# A Google Benchmark program linked with the ratio harness (bench/ratio_reporter.h), whose main serves
# programs that define none. Every program is listed in benchmarks.txt of the build folder, one path a
# line, which scripts/bench runs.
function(vantrel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} vantrel_bench_support benchmark::benchmark)
  target_precompile_headers(${name} PRIVATE <benchmark/benchmark.h>)
  set_property(GLOBAL APPEND PROPERTY VANTREL_BENCHMARKS ${name})
endfunction()

# Runs once the whole tree is configured, so a program added in any folder is listed.
function(vantrel_write_benchmark_list)
  get_property(names GLOBAL PROPERTY VANTREL_BENCHMARKS)
  set(paths "")
  foreach(name IN LISTS names)
    string(APPEND paths "$<TARGET_FILE:${name}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/benchmarks.txt CONTENT "${paths}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vantrel_write_benchmark_list)

# vantrel_add_fuzzer(<name> SOURCES ... [LIBRARIES ...] [SECONDS n] [EXTRA_SEEDS dir])
# A libFuzzer target with a seed corpus in fuzz/corpus/<name> (and seeds written at build time in
# EXTRA_SEEDS); CTest runs it for a bounded time (label "fuzz") on a scratch copy of the corpus, so
# the repository's seeds never change.
function(vantrel_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS;EXTRA_SEEDS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 10)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  if(VANTREL_TESTS)
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}_scratch)
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env ${VANTREL_SANITIZER_ENV}
              ${CMAKE_COMMAND} "-DFUZZER=$<TARGET_FILE:${name}>" "-DSCRATCH=${scratch}"
              "-DSEEDS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}" "-DEXTRA_SEEDS=${ARG_EXTRA_SEEDS}"
              "-DSECONDS=${ARG_SECONDS}"
              -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()
