# Shared build settings and helper functions for every target of the project.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# Imported targets are visible only below the folder that finds them, so every
# library the project links is found here, once, for all folders.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(fmt REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Protobuf REQUIRED)

# Unity (jumbo) build: each target's sources are compiled in batches, so that the heavy headers every
# file of a target shares (the generated protocol messages, asio, JSON, GoogleTest, the standard
# library) are parsed, and their templates instantiated and emitted, once per batch instead of once
# per file. A batch that does not compile cleanly as one unit (clashing anonymous-namespace or static
# names, a macro leaking from one file into the next) is compiled file by file by the launcher, so
# code needs nothing special to take part. Turn it off for quick rebuilds of single files.
option(ZORVA_UNITY "Compile each target's sources in batches (unity build)" ON)
set(ZORVA_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch")
if(ZORVA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZORVA_UNITY_BATCH_SIZE})
  # In a batch every file is an included one, so GCC takes a type of a file's anonymous namespace
  # used in a class of that file for one of a header, and warns.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  foreach(lang IN ITEMS C CXX)
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/unity-compile.sh ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endforeach()
endif()

# Precompiled headers: each library and test program parses the standard and third-party headers its
# sources share (cmake/precompiled/) once, into a precompiled header its unity batches load; measured on
# the test build, parsing was a third of the compilers' time. Turn it off to check that every source
# includes what it uses. With clang only: GCC's precompiled headers made the ThreadSanitizer build
# slower, not faster (115 -> 215 s on 8 cores).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ZORVA_PCH_DEFAULT ON)
else()
  set(ZORVA_PCH_DEFAULT OFF)
endif()
option(ZORVA_PCH "Precompile the shared standard and third-party headers of each target" ${ZORVA_PCH_DEFAULT})
# zorva_precompile(<target> library|test): only for a target of more than one unity batch, where the
# header's own compile (about as long as a batch's parse) is paid back.
function(zorva_precompile name kind)
  get_target_property(sources ${name} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc)$")
  list(LENGTH sources count)
  if(ZORVA_PCH AND count GREATER ZORVA_UNITY_BATCH_SIZE)
    target_precompile_headers(${name} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/precompiled/${kind}.h>")
  endif()
endfunction()

# Programs are linked with LLVM's linker where it is installed (scripts/extra-packages.txt has it): a
# test program with its sanitizers and debug information links several times faster than with the
# default linker, whose one thread made the links the build's tail.
find_program(ZORVA_LLD ld.lld)
if(ZORVA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The release program keeps most of its code resident (the kernel maps the pages around each one a
# start touches), so code that is never called costs memory too: each function and datum gets its
# own section and the linker drops the ones nothing reaches. The release preset also compiles at -O2
# and keeps -O3 for the sound-processing code only (ZORVA_LIBRARY_OPTIMIZATION).
add_compile_options($<$<CONFIG:Release>:-ffunction-sections> $<$<CONFIG:Release>:-fdata-sections>)
add_link_options($<$<CONFIG:Release>:LINKER:--gc-sections>)

add_library(zorva_warnings INTERFACE)
target_compile_options(zorva_warnings INTERFACE -Wall -Wextra)

add_library(zorva_sanitizers INTERFACE)
if(ZORVA_SANITIZE)
  target_compile_options(zorva_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zorva_sanitizers INTERFACE -fsanitize=address,undefined)
  # Sanitized programs are linked at a fixed address: as position-independent executables they carry
  # millions of relative relocations (one per sanitizer check's source location and per instrumented
  # global), which the loader applied at every start, about half of a test's CPU time.
  target_link_options(zorva_sanitizers INTERFACE $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(ZORVA_TSAN)
  target_compile_options(zorva_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zorva_sanitizers INTERFACE -fsanitize=thread)
endif()
if(ZORVA_COVERAGE)
  # Source coverage: every program that links a library of ours writes a profile at its exit
  # (LLVM_PROFILE_FILE names it), which llvm-profdata merges and llvm-cov maps back to the lines.
  target_compile_options(zorva_sanitizers INTERFACE -fprofile-instr-generate -fcoverage-mapping)
  target_link_options(zorva_sanitizers INTERFACE -fprofile-instr-generate)
endif()
if(ZORVA_FUZZ)
  # Coverage for the fuzzers in every library they reach, not only in the fuzz targets themselves.
  target_compile_options(zorva_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Optimisation of the sound-processing code in a sanitized Debug build (the ci preset sets -O1): the
# tests run codecs, resamplers and voice processing over seconds of speech, which unoptimised and
# instrumented take several times as long. Everything else stays at the build type's level: compiled
# with the sanitizers, -O1 cost about three times the compile time of -O0 (the test build took 222 s
# on 8 cores with every library at -O1, 152 s with none), and there the tests' time is mostly
# starting, waiting on sockets and drawing, not the code's speed (81 s against 93 s).
set(ZORVA_LIBRARY_OPTIMIZATION "" CACHE STRING "Extra optimisation flag for the sound-processing libraries (e.g. -O1), empty for none")
# zorva_optimize(<target>): that flag on a library.
function(zorva_optimize name)
  if(ZORVA_LIBRARY_OPTIMIZATION)
    target_compile_options(${name} PRIVATE ${ZORVA_LIBRARY_OPTIMIZATION})
  endif()
endfunction()

# Directory holding the shipped tables and templates, for tests run from the build tree.
set(ZORVA_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
# Folder the artwork generator (tools/artwork) draws the named images into.
set(ZORVA_ART_DIR ${PROJECT_BINARY_DIR}/artwork)

# zorva_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One library per source directory; its headers are included as "<dir>/<file>.h" from the project root.
function(zorva_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A directory whose sources are still to come: keep its dependants linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} zorva_sanitizers)
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  zorva_precompile(${name} library)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} zorva_sanitizers PRIVATE ${ARG_PRIVATE_DEPS} zorva_warnings)
endfunction()

# zorva_test(<target> SOURCES ... DEPS ...)
# A GoogleTest program registered with CTest suite by suite (cmake/gtest-suites.cmake says why): the
# CTest test "Suite" runs the cases "Suite.*" in one process.
function(zorva_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorva_precompile(${name} test)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zorva_test_support GTest::gtest GTest::gmock
    zorva_warnings zorva_sanitizers)
  target_compile_definitions(${name} PRIVATE ZORVA_TEST_DATA_DIR="${ZORVA_DATA_DIR}"
    ZORVA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # The suites are listed when the program is linked, beside the rest of the build, rather than one
  # program after another when CTest starts.
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS "${suites_file}"
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TEST_ENVIRONMENT=ZORVA_DATA_DIR=${ZORVA_DATA_DIR}"
      -D "CTEST_FILE=${suites_file}"
      -D "TEST_DISCOVERY_TIMEOUT=60"
      -P "${PROJECT_SOURCE_DIR}/cmake/gtest-suites.cmake"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${suites_file}\")\n"
    "  include(\"${suites_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# zorva_bench(<target> SOURCES ... DEPS ...)
function(zorva_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark zorva_warnings)
endfunction()

# zorva_fuzz(<target> SOURCES ... DEPS ... [DEFINITIONS ...]): one fuzz target, whose seed corpus is
# the folder <name without "_fuzz">_corpus beside the source; every target has one, so that each is
# tried on real inputs wherever it is built.
# - ZORVA_FUZZ (the fuzz preset): the libFuzzer target (clang only). Its seeds are replayed by a test
#   of the same name (`ctest --test-dir build/fuzz`), so that every seed, the deep and large ones
#   included, is run once under the sanitizers.
# - ZORVA_FUZZ_REPLAY (the test build): the target's source linked with a main of our own
#   (fuzz/replay/ReplayMain.cpp) as <target>_replay, and the test <target>_seeds that runs it over
#   the seeds. CI builds and runs these with the other tests, so that no target stops compiling or
#   fails its seeds unseen while the code it drives changes.
function(zorva_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;DEFINITIONS" ${ARGN})
  string(REGEX REPLACE "_fuzz$" "_corpus" corpus ${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${corpus})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "The fuzz target ${name} has no seed folder ${corpus}: give it a few real inputs")
  endif()
  if(ZORVA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} zorva_warnings)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    # Whole: without -max_len the seeds would be cut at 1 MB, short of the size caps they test.
    add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 -max_len=16777216 ${corpus})
  else()
    add_executable(${name}_replay ${ARG_SOURCES})
    target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} zorva_fuzz_replay zorva_warnings zorva_sanitizers)
    target_compile_definitions(${name}_replay PRIVATE ${ARG_DEFINITIONS})
    add_test(NAME ${name}_seeds COMMAND ${name}_replay ${corpus})
    set_tests_properties(${name}_seeds PROPERTIES ENVIRONMENT "ZORVA_DATA_DIR=${ZORVA_DATA_DIR}")
  endif()
endfunction()
