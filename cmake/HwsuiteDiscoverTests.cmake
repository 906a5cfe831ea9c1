# hwsuite_discover_tests(target [TEST_PREFIX prefix] [WORKING_DIRECTORY dir])
#
# Registers every test and benchmark of the test executable `target` with CTest, by name, each
# time the target is built: the executable's listing says what it holds. Each CTest test runs
# the executable with `--exact NAME`; a test that the executable ignores shows as skipped.
set(_hwsuite_discover_script "${CMAKE_CURRENT_LIST_DIR}/hwsuite_discover_tests_script.cmake")

function(hwsuite_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;WORKING_DIRECTORY" "")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_hwsuite_tests.cmake")
  # Until the first build the executable has nothing to list.
  if(NOT EXISTS "${ctest_file}")
    file(WRITE "${ctest_file}" "")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "CTEST_FILE=${ctest_file}"
            -D "TEST_PREFIX=${arg_TEST_PREFIX}"
            -D "TEST_WORKING_DIRECTORY=${arg_WORKING_DIRECTORY}"
            -P "${_hwsuite_discover_script}"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()
