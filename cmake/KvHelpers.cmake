# Small helpers shared by every folder's CMakeLists.txt.

# kv_unity(TARGET): with KV_UNITY, the target's files compile in batches of KV_UNITY_BATCH, one compiler run per
# batch (a unity build): the headers are read and the shared templates instantiated once per batch instead of
# once per file. The files of a batch share one translation unit, so names private to a file (anonymous
# namespace, static) must not clash with another file's of the same target: give them names of their own.
# The files of KV_UNITY_ALONE (paths from the top of the tree, or folders ending in /) leave the batches and
# compile alone: the edit loop's fast path.
function(kv_unity target)
  if(NOT KV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH})
  if(NOT KV_UNITY_ALONE)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE abs)
    cmake_path(RELATIVE_PATH abs BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
    foreach(alone IN LISTS KV_UNITY_ALONE)
      string(FIND "${rel}" "${alone}" at)
      if(rel STREQUAL alone OR (alone MATCHES "/$" AND at EQUAL 0))
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# kv_library(NAME [SHARED] SOURCES ... [LIBS ...] [NOUNITY])
# A folder library; with no SOURCES, every .cpp of the folder (CONFIGURE_DEPENDS), so adding a file needs no edit here.
# Its files compile in batches (kv_unity); NOUNITY keeps a library compiling file by file.
function(kv_library name)
  cmake_parse_arguments(KV "SHARED;NOUNITY" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT KV_SOURCES)
    file(GLOB KV_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT KV_SOURCES)
    # A folder whose first file is still being written: keep the tree configurable.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${KV_INCLUDES})
    return()
  endif()
  if(KV_SHARED)
    add_library(${name} SHARED ${KV_SOURCES})
  else()
    add_library(${name} STATIC ${KV_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${KV_INCLUDES})
  if(NOT KV_NOUNITY)
    kv_unity(${name})
  endif()
  if(KV_LIBS)
    target_link_libraries(${name} PUBLIC ${KV_LIBS})
  endif()
endfunction()

# kv_test_flags(TARGET): how test code compiles, alike for the tests' main and every test program, so that
# they can share one precompiled header (which the tests' main carries).
function(kv_test_flags target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # Test code compiles at -O1 (the code under test keeps its build's level): a third less compile time.
  # In the sanitizer build at -O0: the instrumented test code compiles in less than half the time at -O1,
  # and what the sanitizers watch for runs in the libraries, which keep their level.
  # -pthread for all: the programs that link GTK get it anyway, and a precompiled header is used only
  # where the same macros are defined.
  # KV_TESTS_O0 (CI) compiles the test code at -O0 without debug information in every build: on two cores
  # the run is bound by its compilations, the test code's own speed hardly shows beside the code it drives,
  # and a failed check names its file and line without it.
  if(KV_TESTS_O0)
    target_compile_options(${target} PRIVATE -O0 -g0 -pthread)
  elseif(KV_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -pthread)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1> -pthread)
  endif()
  target_compile_definitions(${target} PRIVATE
    KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KV_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    KV_BIN_DIR="${KV_BIN_DIR}")
  if(target STREQUAL "kv_test_main" AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <filesystem>
                              <functional> <memory> <optional> <sstream> <fstream>)
  endif()
endfunction()

# kv_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [CASES] [NOUNITY])
# One GoogleTest executable per call, built into build/tests and run by CTest as one test; with CASES, every
# case of it is a CTest test of its own (NAME.Suite.Case), so that ctest -j spreads a long suite.
# Each run works in a scratch folder of its own under build/testwork/NAME (tests/test_main.cpp), so ctest -j
# runs the tests side by side, and two ctest runs on one build do not meet.
# Its files compile in batches (kv_unity); NOUNITY keeps a program compiling file by file.
function(kv_test name)
  cmake_parse_arguments(KV "CASES;NOUNITY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KV_SOURCES)
    file(GLOB KV_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT KV_SOURCES)
    return()
  endif()
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LIBS} kv_test_main GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT KV_NOUNITY)
    kv_unity(${name})
  endif()
  kv_test_flags(${name})
  # The test framework's headers are parsed once for the whole build, into the precompiled header of the
  # tests' main (kv_test_main), not once per program. Only without a compiler cache: ccache compiles a file
  # that uses a precompiled header afresh each time.
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
    target_precompile_headers(${name} REUSE_FROM kv_test_main)
  endif()
  set(work ${CMAKE_BINARY_DIR}/testwork/${name})
  file(MAKE_DIRECTORY ${work})
  if(KV_CASES)
    # The cases are listed when ctest starts, not at build time (a sanitizer build lists them the same way).
    set(props TIMEOUT 600 ENVIRONMENT "KORVEX_BACKEND=headless")
    if(KV_LABELS)
      list(APPEND props LABELS "${KV_LABELS}")
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." WORKING_DIRECTORY ${work} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ${props})
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "KORVEX_BACKEND=headless")
  if(KV_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${KV_LABELS}")
  endif()
endfunction()

# kv_subdirs(): adds every sub-folder of the current folder that has a CMakeLists.txt,
# so that areas sharing a folder keep their own lists.
function(kv_subdirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kv_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench (never run by CTest).
function(kv_bench name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(KV_BENCH_CHECK)
    # CI only makes sure that every benchmark still compiles and links: unoptimised and without debug
    # information its files compile in far less time (the code it times is the libraries', built as usual).
    target_compile_options(${name} PRIVATE -O0 -g0)
  endif()
endfunction()

# kv_fuzz(NAME SOURCES ... LIBS ...): a libFuzzer target (clang, KV_FUZZ=ON) in build/fuzz; its seed corpus is
# tests/fuzz/corpus/NAME/. scripts/fuzz builds and runs every target for a bounded time.
# Without KV_FUZZ, in the sanitizer build (KV_SANITIZE, with the tests), the target is instead a program
# replay_NAME that runs its entry once over each input of the corpus (tests/fuzz/replay_main.cpp), under
# the fuzzer's own limits per input, and CTest runs it as fuzz_corpus_NAME. replay_main.cpp compiles once for
# all of them (kv_replay_main): with the sanitizers it costs seconds a copy.
function(kv_fuzz name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KV_FUZZ)
    if(KV_SANITIZE AND KV_TESTS)
      if(NOT TARGET kv_replay_main)
        add_library(kv_replay_main OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
      endif()
      add_executable(replay_${name} ${KV_SOURCES} $<TARGET_OBJECTS:kv_replay_main>)
      target_link_libraries(replay_${name} PRIVATE ${KV_LIBS})
      target_include_directories(replay_${name} PRIVATE ${CMAKE_SOURCE_DIR})
      set_target_properties(replay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      add_test(NAME fuzz_corpus_${name}
               COMMAND replay_${name} ${KV_FUZZ_LIMITS} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
      set_tests_properties(fuzz_corpus_${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "KORVEX_BACKEND=headless")
    endif()
    return()
  endif()
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS ${name})
endfunction()
