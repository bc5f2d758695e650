# Test helpers: every test executable runs under Wine through the
# cross-compiling emulator; servers on 127.0.0.1 come from tests/fixtures.
find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

set(SNIPVERA_FIXTURE_DIR ${CMAKE_BINARY_DIR}/fixtures)
find_program(SNIPVERA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The Windows view of a Linux path (Wine maps / to drive Z:).
function(snipvera_wine_path out path)
  string(REPLACE "/" "\\" win "${path}")
  set(${out} "Z:${win}" PARENT_SCOPE)
endfunction()

# snipvera_add_gtest(<target> SOURCES ... LIBS ... [FIXTURES name...] [LOCK name])
# LOCK: the tests never run at the same time as other tests with that lock.
function(snipvera_add_gtest target)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:snipvera_test_main>)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock snipvera_test_support)
  snipvera_wine_path(fixture_dir "${SNIPVERA_FIXTURE_DIR}")
  # One value per property: gtest_discover_tests flattens lists. So a test
  # executable that needs several servers requires the fixture all servers
  # set up together.
  set(env "SNIPVERA_FIXTURE_DIR=${fixture_dir}")
  set(properties ENVIRONMENT "${env}" TIMEOUT 120)
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  list(LENGTH ARG_FIXTURES fixture_count)
  if(fixture_count EQUAL 1)
    list(APPEND properties FIXTURES_REQUIRED "server_${ARG_FIXTURES}")
  elseif(fixture_count GREATER 1)
    list(APPEND properties FIXTURES_REQUIRED snipvera_servers)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# snipvera_add_server(<name>): a fixture server from tests/fixtures, started
# before the tests that name it and stopped after them.
function(snipvera_add_server name)
  set(cmd ${SNIPVERA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/fixtures/fixturectl.py)
  add_test(NAME server_${name}_start
           COMMAND ${cmd} start ${name} --state-dir ${SNIPVERA_FIXTURE_DIR})
  set_tests_properties(server_${name}_start PROPERTIES FIXTURES_SETUP "server_${name};snipvera_servers")
  add_test(NAME server_${name}_stop
           COMMAND ${cmd} stop ${name} --state-dir ${SNIPVERA_FIXTURE_DIR})
  set_tests_properties(server_${name}_stop PROPERTIES FIXTURES_CLEANUP "server_${name};snipvera_servers")
endfunction()
