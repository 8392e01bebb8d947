# Test, benchmark and fuzz target helpers.
if(VT_GTEST_FROM_SOURCE)
  # Cross builds compile GoogleTest from Debian's sources with the same compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# vt_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <label>] [SHARDS <n>])
# Builds one GoogleTest program and registers it with ctest as <n> tests
# (default 2), each running every n-th case in one process: <name>.<i>.
# The cases run shuffled, and each process prints its seed first
# (tests/test_order.cpp); cases pass in any order.
# Starting a process per case costs more than most cases (a sanitized or
# emulated start takes ~0.2 s), so the cases of a program share a process and
# must leave no state behind. Run single cases with the program's
# --gtest_filter.
function(vt_add_gtest name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_order.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  # The code under test keeps its tree's optimisation and sanitizers; the
  # tests' own sources (macro-heavy, compiled by the hundred) build at -O0,
  # which takes about half the time.
  target_compile_options(${name} PRIVATE -O0)
  # Each test source spends most of its compile on the same headers (GoogleTest,
  # the game, the host); compiled eight to a unit the sources of a program take
  # well under half the CPU. So names private to a test source (static, unnamed
  # namespace) must be unique within its program. A fixture in an unnamed
  # namespace is fine there; GCC's warning about it assumes a header.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(label unit)
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 2)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${name} --gtest_brief=1 --gtest_shuffle
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${shard} PROPERTIES LABELS ${label} TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# vt_add_game_tests(SOURCES <files...> [INCLUDES <dirs...>])
# Adds unit tests of the stock game code to the one program game_tests
# (declared in tests/CMakeLists.txt), which links the stock game code once.
function(vt_add_game_tests)
  cmake_parse_arguments(G "" "" "SOURCES;INCLUDES" ${ARGN})
  target_sources(game_tests PRIVATE ${G_SOURCES})
  target_include_directories(game_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${G_INCLUDES})
endfunction()

# vt_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
# Benchmarks carry the "bench" label; the test script leaves them out. The
# sanitized tree only checks that they build, so their own sources are
# compiled there without the sanitizers' instrumentation.
function(vt_add_benchmark name)
  if(NOT VT_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  if(VT_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=all)
  endif()
  target_compile_definitions(${name} PRIVATE
    VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.2)
  set_tests_properties(bench.${name} PROPERTIES LABELS bench)
endfunction()

# vt_add_fuzz_target(<name> SOURCES <files...> [LIBS <targets...>] [CORPUS <dir>])
# The sources define LLVMFuzzerTestOneInput. With VT_FUZZ (clang) the target is
# a libFuzzer binary; otherwise it links a plain main() that replays every file
# of the corpus, and the replay runs as a test.
function(vt_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(VT_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(F_CORPUS)
      add_test(NAME fuzz_replay.${name} COMMAND ${name} ${F_CORPUS})
      set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS "fuzz_replay" TIMEOUT 600)
    endif()
  endif()
endfunction()

# vt_add_subdirectories(): adds every direct subfolder that has a CMakeLists.txt.
# Folders of the programs (installer*, platform, pak, sysreport) are left out
# of trees that do not build the programs.
function(vt_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(NOT VT_BUILD_PROGRAMS AND child MATCHES "^(installer|platform$|pak$|sysreport$)")
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
