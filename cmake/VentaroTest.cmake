# Declares a GoogleTest program and registers its tests with CTest:
#
#   ventaro_add_test(<target> SOURCES <file>... [LIBS <target>...] [ENVIRONMENT <VAR=value>...])
#
# Every test program links the shared test helpers (tests/support, with the headless toolkit and
# the one main), sees tests/ as an include folder and knows where the test data and the program
# folder are. ENVIRONMENT is set for each of its tests when CTest runs them.
include(GoogleTest)

function(ventaro_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "ventaro_add_test(${target}): no SOURCES")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE vt_test_support ${ARG_LIBS})
  target_compile_definitions(${target} PRIVATE
    VT_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    VT_APP_DIR="${VENTARO_APP_DIR}")
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${target} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
