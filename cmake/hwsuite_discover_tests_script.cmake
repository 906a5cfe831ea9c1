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

# One JSON object a line; the test and benchmark lines have the event "discovered". A name is
# identifiers joined by "::", then for a table's case the element's name, any printable text:
# each goes into the script as a bracket argument of a level that its text does not close.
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
  set(eq "==")
  while("${test_name}${name}${TEST_EXECUTABLE}${TEST_WORKING_DIRECTORY}" MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  # The run prints `test NAME ... ignored` for a test it ignores, and `test NAME ... ignored,
  # REASON` for one that skipped itself (HW_SKIP): CTest shows either as skipped. (A table's
  # case may skip itself, and its name may hold characters special in a regular expression.)
  string(REGEX REPLACE "([.*+?^$(){}|\\])" "\\\\\\1" name_pattern "${name}")
  # A run that finds no test of that name (the executable changed since this list was made)
  # fails rather than passing with nothing run.
  string(APPEND script
    "add_test([${eq}[${test_name}]${eq}] [${eq}[${TEST_EXECUTABLE}]${eq}] --exact [${eq}[${name}]${eq}])\n"
    "set_tests_properties([${eq}[${test_name}]${eq}] PROPERTIES\n"
    "  WORKING_DIRECTORY [${eq}[${TEST_WORKING_DIRECTORY}]${eq}]\n"
    "  SKIP_REGULAR_EXPRESSION [${eq}[test ${name_pattern} \\.\\.\\. ignored]${eq}]\n"
    "  FAIL_REGULAR_EXPRESSION [==[running 0 tests]==])\n")
  string(APPEND names " [${eq}[${test_name}]${eq}]")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0 AND NOT listing MATCHES "\"event\": *\"completed\"")
  message(FATAL_ERROR "the listing of ${TEST_EXECUTABLE} is not one the script can read:\n"
                      "${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}set(hwsuite_discovered_tests${names})\n")
