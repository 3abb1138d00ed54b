# Declares a GoogleTest program and registers it with CTest:
#
#   ventaro_add_test(<target> SOURCES <file>... [LIBS <target>...] [ENVIRONMENT <VAR=value>...]
#                    [SHARDS <n>])
#
# Every test program links the shared test helpers (tests/support, with the headless toolkit and
# the one main), sees tests/ as an include folder and knows where the test data and the program
# folder are. ENVIRONMENT is set for it when CTest runs it.
#
# CTest runs each program as one process (starting one process per test case cost more than
# the tests themselves), or as n processes of a share of its cases each (GoogleTest's sharding)
# when SHARDS is given, so that a long program does not hold the other processors idle. One
# case: `build/tests/test_core --gtest_filter='IniTest.*'`.
#
# Test sources are compiled at -O1: they are compiled far more often than they are timed, and
# what they test (src/) keeps the build type's optimisation.
function(ventaro_add_test target)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "ventaro_add_test(${target}): no SOURCES")
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE vt_test_support ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -O1)
  target_compile_definitions(${target} PRIVATE
    VT_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    VT_APP_DIR="${VENTARO_APP_DIR}")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name ${target})
    set(env ${ARG_ENVIRONMENT})
    if(ARG_SHARDS GREATER 1)
      set(name ${target}/${shard})
      list(APPEND env GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endif()
    # Only failures are printed in full.
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
    if(env)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    endif()
  endforeach()
endfunction()
