# Registers a GoogleTest program with CTest suite by suite (run with cmake -P after the program is
# linked, from zorva_test): one CTest test per test suite, running that suite's cases in one process.
#
# Inputs: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_ENVIRONMENT (a list of NAME=value), CTEST_FILE
# (written), TEST_DISCOVERY_TIMEOUT (seconds).
#
# A case of its own process costs far more than the case itself here: loading the program's
# libraries, the sanitizers' start and their leak scan at exit (some 7,000 page faults for an empty
# run of a screen program). Run a suite at a time, the same cases took about a third of the time.
# Every case still runs; a suite's output names the cases that failed, and one case is run alone
# with the program's own --gtest_filter=Suite.Case.
cmake_minimum_required(VERSION 3.25)

foreach(input TEST_EXECUTABLE TEST_WORKING_DIR CTEST_FILE TEST_DISCOVERY_TIMEOUT)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "gtest-suites.cmake: ${input} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${TEST_ENVIRONMENT} "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the cases of ${TEST_EXECUTABLE} failed (${result}):\n${listing}${listing_errors}")
endif()

# The listing: a suite's name and a dot at the start of a line, its cases indented below it; typed
# and parameterised ones carry a comment ("  # TypeParam = ...") after the name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(script "")
foreach(suite IN LISTS suites)
  string(APPEND script
    "add_test([=[${suite}]=] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
