# Every test has a time limit, so that a wait that never ends fails its test instead of only making the run slower.
# The default is three times the slowest test's time under the thread checker with two busy cores (300 s, for the
# host quitting in mid-download, 100 s in a release build; the address checker's runs are quicker): a limit no
# correct test comes near, however loaded the machine.
set(CORVALA_TEST_TIMEOUT 900)
# Suites whose tests only wait for other threads' events (a model load, a file lock held elsewhere) take a few
# seconds each, 6 s at most under the thread checker with two busy cores; their waits are bounded at a minute each
# only against a hang, so there a waiter that never wakes, which runs out two of them, fails on this limit.
set(CORVALA_EVENT_WAIT_SUITES PianoTypeChange ControlCallsOnARenderingThread ProgramChangeTiming UserFileHeldElsewhere)
set(CORVALA_EVENT_WAIT_TIMEOUT 90)
list(TRANSFORM CORVALA_EVENT_WAIT_SUITES APPEND ".*" OUTPUT_VARIABLE corvala_event_wait_patterns)
list(JOIN corvala_event_wait_patterns ":" CORVALA_EVENT_WAIT_FILTER)

# Every test program makes a fresh home of its own as it starts (tests/common/ScratchTestHome.cpp), before its
# static objects; on its own, so that nothing batched with it runs earlier.
set(CORVALA_SCRATCH_TEST_HOME ${CMAKE_SOURCE_DIR}/tests/common/ScratchTestHome.cpp)
set_source_files_properties(${CORVALA_SCRATCH_TEST_HOME} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
include(cmake/TestHome.cmake)

# One test executable per subsystem, labelled by it, so one label runs in seconds.
function(corvala_add_test_suite name label)
    file(GLOB suite_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${label}/*.cpp)
    if(NOT suite_sources)
        return()
    endif()
    add_executable(${name} ${suite_sources} ${CORVALA_SCRATCH_TEST_HOME} ${ARGN})
    corvala_unity_build(${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    # Tests of a suite named "...Window" put real windows on the one shared display and move its keyboard focus,
    # so no two of them run at once; every other test runs in parallel. Their one-at-a-time chain is the longest
    # path of a run, so a run with no timings of its own yet (a fresh clone) starts them first.
    gtest_discover_tests(${name} TEST_FILTER "-*Window.*:${CORVALA_EVENT_WAIT_FILTER}" TEST_LIST ${name}_other
                         PROPERTIES LABELS ${label} TIMEOUT ${CORVALA_TEST_TIMEOUT} DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "*Window.*" TEST_LIST ${name}_window
                         PROPERTIES LABELS ${label} RESOURCE_LOCK display COST 1000 TIMEOUT ${CORVALA_TEST_TIMEOUT}
                         DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "${CORVALA_EVENT_WAIT_FILTER}" TEST_LIST ${name}_event_wait
                         PROPERTIES LABELS ${label} TIMEOUT ${CORVALA_EVENT_WAIT_TIMEOUT} DISCOVERY_TIMEOUT 60)
    corvala_guard_test_home(${name}_other ${name}_window ${name}_event_wait)
endfunction()

# Shared test helpers that know nothing of JUCE (the instrument data-file writer).
file(GLOB CORVALA_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(corvala_test_support STATIC ${CORVALA_TEST_SUPPORT})
target_include_directories(corvala_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(corvala_test_support PUBLIC corvala_engine)

corvala_add_test_suite(engine_tests engine)
if(TARGET engine_tests)
    target_link_libraries(engine_tests PRIVATE corvala_engine corvala_test_support)
endif()

if(NOT CORVALA_ENGINE_ONLY)
    include(cmake/JuceTests.cmake)
endif()
corvala_write_test_home_guard()
