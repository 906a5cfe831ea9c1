# Run by hwsuite_discover_tests after each build: lists the test executable in the JSON format
# and writes one add_test per entry into CTEST_FILE.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env UNSTABLE_OPTIONS_ALLOWED=1
          "${TEST_EXECUTABLE}" --list -Zunstable-options --format json
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing ${TEST_EXECUTABLE} failed (${status}): ${errors}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(JSON event ERROR_VARIABLE json_error GET "${line}" event)
  if(json_error OR NOT event STREQUAL "discovered")
    continue()
  endif()
  string(JSON name GET "${line}" name)
  string(JSON ignored GET "${line}" ignored)
  set(test_name "${TEST_PREFIX}${name}")
  string(APPEND script
    "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] --exact [==[${name}]==])\n"
    "set_tests_properties([==[${test_name}]==] PROPERTIES"
    " WORKING_DIRECTORY [==[${TEST_WORKING_DIRECTORY}]==]"
    " SKIP_REGULAR_EXPRESSION [==[^test [^\n]* \\.\\.\\. ignored]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
