# No test may read or write the home of whoever runs the tests. Each test program moves into a fresh home of its own
# as it starts (tests/common/ScratchTestHome.cpp, under CORVALA_TEST_SCRATCH); tests that need one of their own
# (with the piano models, say) make it and hand it to what they start. The proof: CTest starts every test with a
# home (HOME and the XDG folders) that stands for the real one, a folder made fresh, empty and read-only before the
# first test, and a last test fails if anything at all appeared in it. A test program that forgot to move, or a
# helper started with the home CTest gave, would write there: an ordinary user's run fails at the write, a
# superuser's (whom no permission stops, as in CI) at the check.
set(CORVALA_TEST_HOME_GUARD ${CMAKE_BINARY_DIR}/test-home-guard)
set(CORVALA_TEST_SCRATCH ${CMAKE_BINARY_DIR}/test-scratch)
set(CORVALA_TEST_HOME_ENVIRONMENT
    HOME=${CORVALA_TEST_HOME_GUARD}
    XDG_CONFIG_HOME=${CORVALA_TEST_HOME_GUARD}/.config
    XDG_CACHE_HOME=${CORVALA_TEST_HOME_GUARD}/.cache
    XDG_DATA_HOME=${CORVALA_TEST_HOME_GUARD}/.local/share
    XDG_STATE_HOME=${CORVALA_TEST_HOME_GUARD}/.local/state
    XDG_RUNTIME_DIR=${CORVALA_TEST_HOME_GUARD}/run
    CORVALA_TEST_SCRATCH=${CORVALA_TEST_SCRATCH})

# The fixture around every test that runs with the guarded home; CTest adds both to any selection that needs them.
foreach(step prepare check)
    add_test(NAME TestHomeGuard.${step}
             COMMAND ${CMAKE_COMMAND} -DSTEP=${step} -DGUARD=${CORVALA_TEST_HOME_GUARD} -DSCRATCH=${CORVALA_TEST_SCRATCH}
                     -P ${CMAKE_SOURCE_DIR}/cmake/TestHomeGuard.cmake)
endforeach()
set_tests_properties(TestHomeGuard.prepare PROPERTIES FIXTURES_SETUP corvala_test_home)
set_tests_properties(TestHomeGuard.check PROPERTIES FIXTURES_CLEANUP corvala_test_home)

# Tests made with add_test. Appended, so fixtures and environment a test already has (a seed corpus made before
# the fuzzer that reads it, say) stay.
function(corvala_guard_tests_home)
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "${CORVALA_TEST_HOME_ENVIRONMENT}")
    set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED corvala_test_home)
endfunction()

# Tests found by gtest_discover_tests, named by their TEST_LIST variables: the names are known only once CTest reads
# what the discovery wrote, so a file included after those gives them the properties (a list-valued property cannot
# pass through gtest_discover_tests itself).
set_property(GLOBAL PROPERTY CORVALA_GUARDED_TEST_LISTS "")
function(corvala_guard_test_home)
    set_property(GLOBAL APPEND PROPERTY CORVALA_GUARDED_TEST_LISTS ${ARGN})
endfunction()

# Called after the last gtest_discover_tests.
function(corvala_write_test_home_guard)
    get_property(lists GLOBAL PROPERTY CORVALA_GUARDED_TEST_LISTS)
    set(script "# Written by cmake/TestHome.cmake.\n")
    foreach(list IN LISTS lists)
        string(APPEND script "if(${list})\n"
                             "    set_tests_properties(\${${list}} PROPERTIES ENVIRONMENT \"${CORVALA_TEST_HOME_ENVIRONMENT}\"\n"
                             "                         FIXTURES_REQUIRED corvala_test_home)\n"
                             "endif()\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/test-home-guard.cmake "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/test-home-guard.cmake)
endfunction()
