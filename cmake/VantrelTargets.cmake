# Helpers every folder uses to declare its tests, benchmarks and fuzz targets.

# Fuzz runs get their sanitizer settings here; test executables carry theirs (tests/support/sanitizer_defaults.cpp).
set(VANTREL_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# The release configuration compiles the test suites so that GCC keeps accepting them, but links only the
# suites that run there (the play-through and the soak): the checked build links and runs every suite, so
# a second link of them proves nothing more and costs a link of the whole runtime each.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(VANTREL_TESTS_LINKED OFF)
else()
  set(VANTREL_TESTS_LINKED ON)
endif()

# vantrel_add_test_executable(<target> [RELEASE] <source>...)
# A test program: an executable where the test suites are linked (RELEASE: on the release build too),
# otherwise its objects alone, which vantrel_register_gtest leaves unregistered.
function(vantrel_add_test_executable target)
  cmake_parse_arguments(ARG "RELEASE" "" "" ${ARGN})
  if(VANTREL_TESTS_LINKED OR ARG_RELEASE)
    add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  else()
    add_library(${target} OBJECT ${ARG_UNPARSED_ARGUMENTS})
    # Nothing links its objects: the compiler only checks the sources, which costs a fraction of
    # generating their code.
    get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
    if(NOT launcher)
      set(launcher "")
    endif()
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/syntax_only_compile.sh;${launcher}")
  endif()
endfunction()

# vantrel_register_gtest(<target> LABEL <label> [PREFIX p] [FILTER f] [SLOW f] [POINTER f] [ALONE f]
#                        [SHARED_FILES f] [GROUPS n [APART f]] [TIMEOUT s] [ENVIRONMENT VAR=value ...])
# Registers a GoogleTest executable's cases with CTest once it links: one test per suite, whose cases share
# a process (starting a sanitized executable costs more than most cases), with a limit of TIMEOUT seconds
# (default 120) for each of its cases, up to 1800. The cases SLOW names (scans that start the process
# hundreds of times) run one a process with 1800 s, so a loaded two-core machine slows them without failing
# them (they judge their own progress by what they have done, not by the clock), and start first. The cases
# POINTER names, which move the X pointer or the focus, or read a window's pixels back from the X server,
# run one a process on an X server of their own (tests/support/own_x_server.sh): another suite's window on
# a shared server could take their clicks and keys, or cover what they read. The cases ALONE names need a
# fresh process (a process-wide thread not yet started, say) and run one a process. The cases SHARED_FILES
# names use files outside their own scratch folders and run one at a time. GROUPS n shares n processes
# among the suites instead of one each (cmake/ListGTestSuites.cmake): starting and ending a sanitized
# process (loading the runtime, the leak scan at exit, a window and a GL context where the suites open
# them) costs more than most suites' cases; the suites of the cases APART names keep one each. Suites that share a process leave nothing behind that
# another suite could see: each group passes with its cases shuffled (--gtest_shuffle).
function(vantrel_register_gtest target)
  cmake_parse_arguments(ARG "" "LABEL;PREFIX;FILTER;SLOW;POINTER;ALONE;APART;SHARED_FILES;GROUPS;TIMEOUT" "ENVIRONMENT" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    return()
  endif()
  if(NOT ARG_FILTER)
    set(ARG_FILTER "*")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  list(JOIN ARG_ENVIRONMENT "|" environment)
  set(listed ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PREFIX}${target}_cases.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEXE=$<TARGET_FILE:${target}>" "-DOUT=${listed}" "-DPREFIX=${ARG_PREFIX}"
            "-DLABELS=${ARG_LABEL}" "-DFILTER=${ARG_FILTER}" "-DSLOW=${ARG_SLOW}" "-DPOINTER=${ARG_POINTER}"
            "-DALONE=${ARG_ALONE}" "-DAPART=${ARG_APART}" "-DSHARED_FILES=${ARG_SHARED_FILES}" "-DGROUPS=${ARG_GROUPS}"
            "-DTIMEOUT=${ARG_TIMEOUT}" -DSLOW_TIMEOUT=1800
            "-DENVIRONMENT=${environment}" "-DOWN_X_SERVER=${CMAKE_SOURCE_DIR}/tests/support/own_x_server.sh"
            "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}" -P ${CMAKE_SOURCE_DIR}/cmake/ListGTestSuites.cmake
    BYPRODUCTS ${listed}
    VERBATIM)
  # CTest reads the list when it runs; before the executable is built, one failing test says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PREFIX}${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${listed}]==])\n"
    "  include([==[${listed}]==])\n"
    "else()\n"
    "  add_test([==[${ARG_PREFIX}${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Sources of a test suite compiled a batch to one translation unit: fewer parses of the shared headers,
# while a change to one case file still rebuilds only its batch. VANTREL_UNITY=OFF compiles each source
# alone, which shows a source that no longer brings the includes it needs.
option(VANTREL_UNITY "Compile the runtime's, the game's and the test suites' sources in batches" ON)
set(VANTREL_TEST_BATCH 8)
set(VANTREL_FOLDER_BATCH 8)

# vantrel_unity_by_folder(<target>)
# Batches a library's sources folder by folder, VANTREL_FOLDER_BATCH to a translation unit in the order
# they are listed, so only the file-local names of one folder's sources must stay apart. Call it once every
# source is added. Sources with flags of their own (the fast loop's GCC
# options) keep their flags: CMake leaves them out of its batches, so those of one folder that share
# their flags are batched here, in generated sources that include them.
function(vantrel_unity_by_folder target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(flagged_groups "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    cmake_path(GET path PARENT_PATH folder)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(options)
      cmake_path(GET path EXTENSION LAST_ONLY extension)
      string(MAKE_C_IDENTIFIER "${key}_${options}${extension}" group)
      if(NOT DEFINED flagged_${group})
        list(APPEND flagged_groups ${group})
        set(options_${group} "${options}")
        set(extension_${group} "${extension}")
        set(paths_${group} "")
      endif()
      list(APPEND flagged_${group} ${source})
      list(APPEND paths_${group} ${path})
      continue()
    endif()
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${VANTREL_FOLDER_BATCH}")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${key}_${batch})
    math(EXPR count_${key} "${count_${key}} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VANTREL_UNITY} UNITY_BUILD_MODE GROUP)
  if(NOT VANTREL_UNITY)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # As for the test suites: GCC takes the batched sources for headers (see vantrel_add_test_suite).
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(group IN LISTS flagged_groups)
    list(LENGTH paths_${group} count)
    if(count LESS 2)
      continue()
    endif()
    set(index 0)
    set(includes "")
    foreach(path IN LISTS paths_${group})
      string(APPEND includes "#include \"${path}\"\n")
      math(EXPR index "${index} + 1")
      math(EXPR in_batch "${index} % ${VANTREL_FOLDER_BATCH}")
      if(in_batch EQUAL 0 OR index EQUAL count)
        math(EXPR batch "(${index} - 1) / ${VANTREL_FOLDER_BATCH}")
        set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/${group}_${batch}${extension_${group}})
        file(CONFIGURE OUTPUT ${batch_file} CONTENT "${includes}" @ONLY)
        target_sources(${target} PRIVATE ${batch_file})
        set_source_files_properties(${batch_file} TARGET_DIRECTORY ${target}
          PROPERTIES COMPILE_OPTIONS "${options_${group}}")
        set(includes "")
      endif()
    endforeach()
    set_source_files_properties(${flagged_${group}} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
endfunction()

# vantrel_cacheable_pch(<target>)
# Clang writes the build time into a precompiled header and checks it on every use, which ccache
# cannot replay: without it the header and the compiles that read it are cached like any other.
function(vantrel_cacheable_pch target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# vantrel_add_test_pch()
# GoogleTest's headers precompiled once for every suite: the suites of a configuration share their
# compile options and the definitions the runtime and the test support give them (the ones a suite
# adds appear in no GoogleTest header), and a precompiled header costs as much to build as a batch.
# The first suite declares it, so it takes the options of the tests' folders.
function(vantrel_add_test_pch)
  if(TARGET vantrel_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/vantrel_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the test suites' precompiled GoogleTest headers.\n")
  add_library(vantrel_test_pch OBJECT ${source})
  target_link_libraries(vantrel_test_pch PRIVATE vantrel_test_support GTest::gtest GTest::gmock)
  target_precompile_headers(vantrel_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  vantrel_cacheable_pch(vantrel_test_pch)
endfunction()

# vantrel_add_test_suite(<area> SOURCES ... [LIBRARIES ...] [SLOW f] [POINTER f] [ALONE f] [SHARED_FILES f]
#                        [GROUPS n [APART f]] [STRESS n [STRESS_FILTER f]] [RELEASE])
# One GoogleTest executable per area, named <area>_tests, labelled <area> for `ctest -L <area>`, its
# cases registered by vantrel_register_gtest. STRESS registers the cases a second time, labelled stress,
# on the sanitized build with a complete collection before every n-th new collected object
# (tests/support/gc_stress_switch.cpp); STRESS_FILTER (a GoogleTest filter) limits them to the cases
# whose code holds everything it makes through roots. RELEASE suites run on the release build too.
function(vantrel_add_test_suite area)
  cmake_parse_arguments(ARG "RELEASE" "SLOW;POINTER;ALONE;APART;SHARED_FILES;GROUPS;STRESS;STRESS_FILTER" "SOURCES;LIBRARIES" ${ARGN})
  set(target ${area}_tests)
  if(ARG_RELEASE)
    vantrel_add_test_executable(${target} RELEASE ${ARG_SOURCES})
  else()
    vantrel_add_test_executable(${target} ${ARG_SOURCES})
  endif()
  if(VANTREL_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/sanitizer_defaults.cpp)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} vantrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Parsing GoogleTest's headers is most of what compiling a small case costs; the runtime's headers
  # the cases include are parsed once a batch of sources (the sources of one suite keep their
  # file-local names apart, so any of them can share a batch).
  vantrel_add_test_pch()
  target_precompile_headers(${target} REUSE_FROM vantrel_test_pch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VANTREL_UNITY} UNITY_BUILD_BATCH_SIZE ${VANTREL_TEST_BATCH})
  if(VANTREL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes the sources a batch includes for headers, and warns of each case whose fixture lives in
    # the anonymous namespace of its source as it would of one in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  vantrel_register_gtest(${target} PREFIX ${area}. LABEL ${area} SLOW "${ARG_SLOW}" POINTER "${ARG_POINTER}"
    ALONE "${ARG_ALONE}" APART "${ARG_APART}" SHARED_FILES "${ARG_SHARED_FILES}" GROUPS "${ARG_GROUPS}")
  if(ARG_STRESS AND VANTREL_SANITIZE)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/gc_stress_switch.cpp)
    vantrel_register_gtest(${target} PREFIX stress.${area}. LABEL stress FILTER "${ARG_STRESS_FILTER}"
      SLOW "${ARG_SLOW}" POINTER "${ARG_POINTER}" ALONE "${ARG_ALONE}" SHARED_FILES "${ARG_SHARED_FILES}"
      APART "${ARG_APART}" GROUPS "${ARG_GROUPS}" ENVIRONMENT VANTREL_GC_STRESS=${ARG_STRESS})
  endif()
endfunction()

# vantrel_add_benchmark(<name> SOURCES ... [LIBRARIES ...])
# A Google Benchmark program linked with the ratio harness (bench/support/ratio_reporter.h), whose main serves
# programs that define none. Every program is listed in benchmarks.txt of the build folder, one path a
# line, which scripts/bench runs.
function(vantrel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} vantrel_bench_support benchmark::benchmark)
  # A precompiled header costs more to build than it saves a program of one source.
  list(LENGTH ARG_SOURCES source_count)
  if(source_count GREATER 1)
    target_precompile_headers(${name} PRIVATE <benchmark/benchmark.h>)
    vantrel_cacheable_pch(${name})
  endif()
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

# vantrel_add_fuzzer(<name> SOURCES ... [LIBRARIES ...] [SECONDS n] [EXTRA_SEEDS dir ...])
# A libFuzzer target with a seed corpus in corpus/<name> beside its first source (fuzz/<folder>/corpus/<name>),
# and seeds written at build time in the EXTRA_SEEDS folders; CTest runs it for a bounded time (label "fuzz")
# on a scratch copy of the corpus, so the repository's seeds never change.
function(vantrel_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBRARIES;EXTRA_SEEDS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 10)
  endif()
  list(GET ARG_SOURCES 0 first_source)
  cmake_path(GET first_source PARENT_PATH source_folder)
  cmake_path(APPEND CMAKE_CURRENT_SOURCE_DIR ${source_folder} corpus ${name} OUTPUT_VARIABLE seeds)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  if(VANTREL_TESTS)
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}_scratch)
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env ${VANTREL_SANITIZER_ENV}
              ${CMAKE_COMMAND} "-DFUZZER=$<TARGET_FILE:${name}>" "-DSCRATCH=${scratch}"
              "-DSEEDS=${seeds}" "-DEXTRA_SEEDS=${ARG_EXTRA_SEEDS}"
              "-DSECONDS=${ARG_SECONDS}"
              -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()
