# hwsuite_discover_tests(target [TEST_PREFIX prefix] [WORKING_DIRECTORY dir]
#                        [PROPERTIES name value ...])
#
# Registers every test and benchmark of the test executable `target` with CTest, by name, each
# time the target is built: the executable's listing says what it holds. Each CTest test runs
# the executable with `--exact NAME`; a test that the executable ignores shows as skipped.
# TEST_PREFIX goes before each name in CTest (not in the executable's filter); the tests run
# in WORKING_DIRECTORY (default: the current binary directory); PROPERTIES are set on every
# test found (TIMEOUT, LABELS, ENVIRONMENT, ...).
function(hwsuite_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;WORKING_DIRECTORY" "PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "hwsuite_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "hwsuite_discover_tests: ${target} is not a target")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()

  # The build writes the list of tests; with a multi-configuration generator, one per
  # configuration, and CTest reads the one of the configuration it tests (-C).
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_hwsuite")
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(list_file "${base}_tests-$<CONFIG>.cmake")
    set(list_file_at_test_time "${base}_tests-\${CTEST_CONFIGURATION_TYPE}.cmake")
  else()
    set(list_file "${base}_tests.cmake")
    set(list_file_at_test_time "${list_file}")
  endif()

  # What CTest reads: the list when the target has been built, else one failing test that
  # says so. The properties are applied to each test of the list.
  set(property_arguments "")
  foreach(word IN LISTS arg_PROPERTIES)
    string(APPEND property_arguments " [==[${word}]==]")
  endforeach()
  set(include_file "${base}_include.cmake")
  string(CONCAT content
    "if(EXISTS \"${list_file_at_test_time}\")\n"
    "  include(\"${list_file_at_test_time}\")\n")
  if(arg_PROPERTIES)
    string(APPEND content
      "  if(hwsuite_discovered_tests)\n"
      "    set_tests_properties(\${hwsuite_discovered_tests} PROPERTIES${property_arguments})\n"
      "  endif()\n")
  endif()
  string(APPEND content
    "else()\n"
    "  add_test([==[${arg_TEST_PREFIX}${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(WRITE "${include_file}" "${content}")

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "CTEST_FILE=${list_file}"
            -D "TEST_PREFIX=${arg_TEST_PREFIX}"
            -D "TEST_WORKING_DIRECTORY=${arg_WORKING_DIRECTORY}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hwsuite_discover_tests_script.cmake"
    BYPRODUCTS "${list_file}"
    COMMENT "Listing the tests of ${target} for CTest"
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
