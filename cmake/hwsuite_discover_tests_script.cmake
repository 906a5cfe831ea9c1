# Run by hwsuite_discover_tests after each build of a test executable: lists it in the JSON
# format and writes, into CTEST_FILE, one add_test per test and benchmark, and the list of the
# CTest names in hwsuite_discovered_tests.
#
#   cmake -D TEST_EXECUTABLE=exe -D CTEST_FILE=file [-D TEST_PREFIX=prefix]
#         [-D TEST_WORKING_DIRECTORY=dir] -P hwsuite_discover_tests_script.cmake
foreach(variable TEST_EXECUTABLE CTEST_FILE)
  if(NOT ${variable})
    message(FATAL_ERROR "hwsuite_discover_tests_script.cmake needs -D ${variable}=...")
  endif()
endforeach()
if(NOT TEST_WORKING_DIRECTORY)
  get_filename_component(TEST_WORKING_DIRECTORY "${TEST_EXECUTABLE}" DIRECTORY)
endif()

# A failed listing leaves no list behind, so that CTest does not run a stale one.
file(REMOVE "${CTEST_FILE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env UNSTABLE_OPTIONS_ALLOWED=1
          "${TEST_EXECUTABLE}" --list -Zunstable-options --format json
  WORKING_DIRECTORY "${TEST_WORKING_DIRECTORY}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n"
                      "${errors}${listing}")
endif()

# One JSON object a line; the test and benchmark lines have the event "discovered". (Names are
# C identifiers, so they hold no character with a meaning in CMake's lists or bracket
# arguments.)
set(script "")
set(names "")
set(count 0)
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(JSON event ERROR_VARIABLE json_error GET "${line}" event)
  if(json_error OR NOT event STREQUAL "discovered")
    continue()
  endif()
  string(JSON name GET "${line}" name)
  set(test_name "${TEST_PREFIX}${name}")
  # The run prints `test NAME ... ignored` for a test it ignores, and `test NAME ... ignored,
  # REASON` for one that skipped itself (HW_SKIP): CTest shows either as skipped.
  # A run that finds no test of that name (the executable changed since this list was made)
  # fails rather than passing with nothing run.
  string(APPEND script
    "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] --exact [==[${name}]==])\n"
    "set_tests_properties([==[${test_name}]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${TEST_WORKING_DIRECTORY}]==]\n"
    "  SKIP_REGULAR_EXPRESSION [==[test ${name} \\.\\.\\. ignored]==]\n"
    "  FAIL_REGULAR_EXPRESSION [==[running 0 tests]==])\n")
  string(APPEND names " [==[${test_name}]==]")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0 AND NOT listing MATCHES "\"event\": *\"completed\"")
  message(FATAL_ERROR "the listing of ${TEST_EXECUTABLE} is not one the script can read:\n"
                      "${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}set(hwsuite_discovered_tests${names})\n")
