# Test suites that need the framework link the plug-in's shared code target.
foreach(label processor widgets ui editor online host)
    corvala_add_test_suite(${label}_tests ${label} ${CMAKE_SOURCE_DIR}/tests/common/JuceTestEnvironment.cpp)
    if(TARGET ${label}_tests)
        target_link_libraries(${label}_tests PRIVATE corvala_shared corvala_test_support)
    endif()
endforeach()

# A widget test that asks the framework for its X declarations, whose macros must reach no other test.
if(TARGET widgets_tests)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/widgets/ZanQueuedInputTest.cpp
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()

# The host suite drives the built plug-in (and a third-party one) through corvala-host, as a real host would.
# The counting library is preloaded into corvala-host to count what the plug-in does on the rendering thread.
if(TARGET host_tests)
    add_library(corvala-realtime-counting SHARED ${CMAKE_SOURCE_DIR}/tests/rtcount/RealtimeCountingPreload.cpp)
    target_sources(host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/host/MidiFile.cpp)
    target_include_directories(host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/host)
    target_compile_definitions(host_tests PRIVATE
        CORVALA_HOST_EXE="$<TARGET_FILE:corvala-host>"
        CORVALA_PLUGIN_SO="$<TARGET_FILE:Corvala_VST>"
        CORVALA_REALTIME_COUNTING_SO="$<TARGET_FILE:corvala-realtime-counting>")
    add_dependencies(host_tests corvala-host Corvala_VST corvala-realtime-counting)

    # The counting library's own proof: a program that loads the blocking calls as a plug-in is loaded and makes
    # each one with counting on, then has another thread make it while it counts, run with the library preloaded.
    add_library(blocking_call_cases MODULE ${CMAKE_SOURCE_DIR}/tests/rtcount/BlockingCalls.cpp)
    target_link_libraries(blocking_call_cases PRIVATE Threads::Threads)
    add_executable(wait_count_probe ${CMAKE_SOURCE_DIR}/tests/rtcount/WaitCountProbe.cpp)
    target_include_directories(wait_count_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests/rtcount)
    target_link_libraries(wait_count_probe PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
    target_compile_definitions(host_tests PRIVATE
        CORVALA_WAIT_COUNT_PROBE="$<TARGET_FILE:wait_count_probe>"
        CORVALA_BLOCKING_CALL_CASES="$<TARGET_FILE:blocking_call_cases>")
    add_dependencies(host_tests wait_count_probe blocking_call_cases)
    # The demo's install script, tried on scratch folders.
    target_compile_definitions(host_tests PRIVATE CORVALA_INSTALL_SCRIPT="${CMAKE_SOURCE_DIR}/tools/install_by_rename.sh")
    # The editor test plays notes through the generated piano models.
    if(TARGET corvala-instruments)
        target_compile_definitions(host_tests PRIVATE CORVALA_DATA_DIR="${CORVALA_DATA_DIR}")
        add_dependencies(host_tests corvala-instruments)
    endif()

    # A host process that unloads the plug-in and loads it again, and a library that, preloaded, makes the
    # opening of WebKit, GTK and curl fail as on a machine without them.
    add_executable(plugin_reload_probe ${CMAKE_SOURCE_DIR}/tests/host/probe/ReloadProbe.cpp
                                       ${CMAKE_SOURCE_DIR}/tools/host/VstPlugin.cpp)
    target_include_directories(plugin_reload_probe PRIVATE ${CORVALA_VST2_SHIM} ${CMAKE_SOURCE_DIR}/tools/host)
    target_include_directories(plugin_reload_probe SYSTEM PRIVATE /usr/include/pluginterfaces)
    target_link_libraries(plugin_reload_probe PRIVATE ${CMAKE_DL_LIBS})
    # A host process with crash handlers of its own that crashes with the plug-in open or after unloading it.
    add_executable(crash_chain_probe ${CMAKE_SOURCE_DIR}/tests/host/probe/CrashChainProbe.cpp
                                     ${CMAKE_SOURCE_DIR}/tools/host/VstPlugin.cpp)
    target_include_directories(crash_chain_probe PRIVATE ${CORVALA_VST2_SHIM} ${CMAKE_SOURCE_DIR}/tools/host)
    target_include_directories(crash_chain_probe SYSTEM PRIVATE /usr/include/pluginterfaces)
    target_link_libraries(crash_chain_probe PRIVATE ${CMAKE_DL_LIBS})
    target_compile_definitions(host_tests PRIVATE CORVALA_CRASH_CHAIN_PROBE="$<TARGET_FILE:crash_chain_probe>")
    add_dependencies(host_tests crash_chain_probe)
    add_library(deny_web_libraries MODULE ${CMAKE_SOURCE_DIR}/tests/host/probe/DenyWebLibraries.c)
    target_link_libraries(deny_web_libraries PRIVATE ${CMAKE_DL_LIBS})
    target_compile_definitions(host_tests PRIVATE
        CORVALA_RELOAD_PROBE="$<TARGET_FILE:plugin_reload_probe>"
        CORVALA_DENY_WEB_LIBRARIES="$<TARGET_FILE:deny_web_libraries>")
    add_dependencies(host_tests plugin_reload_probe deny_web_libraries)

    # A stand-in for libcurl under its run-time name, in a folder of its own for LD_LIBRARY_PATH: it hands every
    # call to the real library, but can hold a transfer where the library lets go of it, as old versions do.
    find_library(CORVALA_REAL_CURL NAMES libcurl.so.4 libcurl-gnutls.so.4 REQUIRED)
    add_library(held_curl MODULE ${CMAKE_SOURCE_DIR}/tests/host/probe/HeldCurl.c)
    target_include_directories(held_curl SYSTEM PRIVATE ${CORVALA_CURL_INCLUDE_DIRS})
    target_compile_definitions(held_curl PRIVATE CORVALA_REAL_CURL="${CORVALA_REAL_CURL}")
    target_link_libraries(held_curl PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
    set_target_properties(held_curl PROPERTIES PREFIX "lib" OUTPUT_NAME "curl" SUFFIX ".so.4"
                                               LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/held-curl)
    target_compile_definitions(host_tests PRIVATE CORVALA_HELD_CURL_DIR="${CMAKE_BINARY_DIR}/held-curl")
    add_dependencies(host_tests held_curl)

    # The download end to end: the online suite's web server serves the data archive the build makes.
    find_program(CORVALA_PYTHON python3 REQUIRED)
    target_compile_definitions(host_tests PRIVATE
        CORVALA_PYTHON="${CORVALA_PYTHON}"
        CORVALA_ONLINE_TEST_DIR="${CMAKE_SOURCE_DIR}/tests/online")
    if(TARGET corvala-data-archive)
        add_dependencies(host_tests corvala-data-archive)
    endif()
endif()

# The piano-model checks play the generated instrument data files through the processor; the build of the
# processor's tests fails without them.
if(TARGET processor_tests)
    if(NOT TARGET corvala-instruments)
        message(FATAL_ERROR "the processor's tests need the piano models (target corvala-instruments)")
    endif()
    target_compile_definitions(processor_tests PRIVATE CORVALA_DATA_DIR="${CORVALA_DATA_DIR}")
    target_link_libraries(processor_tests PRIVATE corvala_levels)
    add_dependencies(processor_tests corvala-instruments)
endif()

# The real-time proof replaces the global allocation functions, so it is a program of its own.
file(GLOB CORVALA_REALTIME_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/realtime/*.cpp)
if(CORVALA_REALTIME_TESTS)
    add_executable(realtime_tests ${CORVALA_REALTIME_TESTS} ${CMAKE_SOURCE_DIR}/tests/rtcount/BlockingCalls.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/common/JuceTestEnvironment.cpp ${CORVALA_SCRATCH_TEST_HOME})
    corvala_unity_build(realtime_tests)
    # The replacement allocation functions are compiled out of sight of the code whose allocations they count:
    # inlined into it, their bodies let the compiler pair the standard new with their free, which it reports.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/realtime/AllocationCounter.cpp
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_include_directories(realtime_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(realtime_tests PRIVATE corvala_shared corvala_test_support GTest::gtest GTest::gtest_main)
    gtest_discover_tests(realtime_tests TEST_LIST realtime_tests_all
                         PROPERTIES LABELS processor TIMEOUT ${CORVALA_TEST_TIMEOUT} DISCOVERY_TIMEOUT 60)
    corvala_guard_test_home(realtime_tests_all)
endif()

# Two of these save, rename and delete programs in one bank file at once for the processor tests.
if(TARGET processor_tests)
    add_executable(bank-hammer ${CMAKE_SOURCE_DIR}/tests/helpers/BankHammer.cpp)
    target_link_libraries(bank-hammer PRIVATE corvala_shared)
    target_compile_definitions(processor_tests PRIVATE CORVALA_BANK_HAMMER="$<TARGET_FILE:bank-hammer>")
    add_dependencies(processor_tests bank-hammer)
endif()

# A process that uses the web view and shuts the framework down, for the widget test that it then lives on.
if(TARGET widgets_tests)
    add_executable(webview-exit-probe ${CMAKE_SOURCE_DIR}/tests/helpers/WebViewExitProbe.cpp)
    target_link_libraries(webview-exit-probe PRIVATE corvala_shared)
    target_compile_definitions(widgets_tests PRIVATE CORVALA_WEBVIEW_EXIT_PROBE="$<TARGET_FILE:webview-exit-probe>")
    add_dependencies(widgets_tests webview-exit-probe)
endif()

# The online suite runs its own web server on 127.0.0.1 and serves the data archive the build makes.
if(TARGET online_tests)
    find_program(CORVALA_PYTHON python3 REQUIRED)
    target_compile_definitions(online_tests PRIVATE
        CORVALA_PYTHON="${CORVALA_PYTHON}"
        CORVALA_ONLINE_TEST_DIR="${CMAKE_SOURCE_DIR}/tests/online"
        CORVALA_DATA_DIR="${CORVALA_DATA_DIR}")
    if(TARGET corvala-data-archive)
        add_dependencies(online_tests corvala-data-archive)
    endif()

    # The good and the hostile archives of the unpacking tests, made from the built data files whenever they change
    # (through the models' stamp: see cmake/Tools.cmake).
    set(CORVALA_TEST_ARCHIVES ${CMAKE_BINARY_DIR}/online-archives)
    add_custom_command(OUTPUT ${CORVALA_TEST_ARCHIVES}/good.zip
        COMMAND ${CORVALA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/online/make_test_archives.py
                ${CORVALA_DATA_DIR}/ZanCorvalaDataFiles2025 ${CORVALA_TEST_ARCHIVES}
        DEPENDS ${CMAKE_SOURCE_DIR}/tests/online/make_test_archives.py corvala-instruments ${CORVALA_DATA_STAMP}
        COMMENT "Writing the test archives")
    add_custom_target(corvala-test-archives DEPENDS ${CORVALA_TEST_ARCHIVES}/good.zip)
    add_dependencies(online_tests corvala-test-archives)
    target_compile_definitions(online_tests PRIVATE CORVALA_TEST_ARCHIVES="${CORVALA_TEST_ARCHIVES}")
endif()

# The entry point's own tests host the plug-in in their process as a host loads it, through `VSTPluginMain`, with the
# framework's VST2 client beside it as in the plug-in file: there the engine's and the entry point's test hooks are
# within reach. As in a host, the entry point starts the framework, not the test program. The client also names its
# entry point `main`, for older hosts, which in a program would take the place of the test runner's own: in the copy
# of the client the tests link, that name is changed.
file(GLOB CORVALA_ENTRY_POINT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/entrypoint/*.cpp)
if(CORVALA_ENTRY_POINT_TESTS)
    add_library(entry_point_framework_client OBJECT
        ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp)
    target_link_libraries(entry_point_framework_client PRIVATE corvala_shared)
    target_include_directories(entry_point_framework_client SYSTEM PRIVATE ${CORVALA_VST2_SHIM})
    set(CORVALA_RENAMED_CLIENT ${CMAKE_BINARY_DIR}/entry-point-tests/FrameworkVstClient.o)
    add_custom_command(OUTPUT ${CORVALA_RENAMED_CLIENT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/entry-point-tests
        COMMAND ${CMAKE_OBJCOPY} --redefine-sym main=frameworkClientMain
                $<TARGET_OBJECTS:entry_point_framework_client> ${CORVALA_RENAMED_CLIENT}
        DEPENDS entry_point_framework_client $<TARGET_OBJECTS:entry_point_framework_client>
        COMMENT "Renaming the VST2 client's main for the entry point's tests")

    add_executable(entry_point_tests ${CORVALA_ENTRY_POINT_TESTS} ${CORVALA_SCRATCH_TEST_HOME} ${CORVALA_RENAMED_CLIENT}
        ${CMAKE_SOURCE_DIR}/Source/PluginEntryPoint.cpp
        ${CMAKE_SOURCE_DIR}/tools/host/VstPlugin.cpp
        ${CMAKE_SOURCE_DIR}/tools/host/Watchdog.cpp
        ${CMAKE_SOURCE_DIR}/tools/host/InterfaceThread.cpp)
    set_source_files_properties(${CORVALA_RENAMED_CLIENT} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
    target_include_directories(entry_point_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/processor
                                                         ${CMAKE_SOURCE_DIR}/tools/host ${CORVALA_VST2_SHIM})
    target_link_libraries(entry_point_tests PRIVATE corvala_shared corvala_test_support GTest::gtest GTest::gtest_main
                                                    X11 ${CMAKE_DL_LIBS} Threads::Threads)
    gtest_discover_tests(entry_point_tests TEST_LIST entry_point_tests_all
                         PROPERTIES LABELS host RESOURCE_LOCK display COST 1000 TIMEOUT ${CORVALA_TEST_TIMEOUT}
                         DISCOVERY_TIMEOUT 60)
    corvala_guard_test_home(entry_point_tests_all)
endif()

# The sanitizer runs each need several test programs. CMake's Makefile generator builds the goals it is given one
# after another, each on every job it has, so such a build spends long stretches compiling one large file on one
# core while the others wait. One goal that depends on them all lets make compile the programs side by side.
set(CORVALA_MEMORY_CHECKED_PROGRAMS widgets_tests ui_tests editor_tests processor_tests realtime_tests online_tests)
set(CORVALA_THREAD_CHECKED_PROGRAMS engine_tests processor_tests realtime_tests host_tests entry_point_tests)
foreach(goal memory thread)
    string(TOUPPER ${goal} GOAL)
    add_custom_target(${goal}-checked-programs)
    foreach(program ${CORVALA_${GOAL}_CHECKED_PROGRAMS})
        if(TARGET ${program})
            add_dependencies(${goal}-checked-programs ${program})
        endif()
    endforeach()
endforeach()
