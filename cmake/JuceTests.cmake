# Test suites that need the framework link the plug-in's shared code target.
foreach(label processor widgets ui editor online host)
    corvala_add_test_suite(${label}_tests ${label} ${CMAKE_SOURCE_DIR}/tests/common/JuceTestEnvironment.cpp)
    if(TARGET ${label}_tests)
        target_link_libraries(${label}_tests PRIVATE corvala_shared corvala_test_support)
    endif()
endforeach()

# The host suite drives the built plug-in (and a third-party one) through corvala-host, as a real host would.
if(TARGET host_tests)
    target_sources(host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/host/MidiFile.cpp)
    target_include_directories(host_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/host)
    target_compile_definitions(host_tests PRIVATE
        CORVALA_HOST_EXE="$<TARGET_FILE:corvala-host>"
        CORVALA_PLUGIN_SO="$<TARGET_FILE:Corvala_VST>")
    add_dependencies(host_tests corvala-host Corvala_VST)
endif()

# The piano-model checks play the generated instrument data files through the processor.
if(TARGET processor_tests AND TARGET corvala-instruments)
    target_compile_definitions(processor_tests PRIVATE CORVALA_DATA_DIR="${CORVALA_DATA_DIR}")
    add_dependencies(processor_tests corvala-instruments)
endif()

# The real-time proof replaces the global allocation functions, so it is a program of its own.
file(GLOB CORVALA_REALTIME_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/realtime/*.cpp)
if(CORVALA_REALTIME_TESTS)
    add_executable(realtime_tests ${CORVALA_REALTIME_TESTS} ${CMAKE_SOURCE_DIR}/tests/common/JuceTestEnvironment.cpp)
    target_include_directories(realtime_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools)
    target_link_libraries(realtime_tests PRIVATE corvala_shared corvala_test_support GTest::gtest GTest::gtest_main)
    gtest_discover_tests(realtime_tests PROPERTIES LABELS processor DISCOVERY_TIMEOUT 60)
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

    # The good and the hostile archives of the unpacking tests, made once from the built data files.
    set(CORVALA_TEST_ARCHIVES ${CMAKE_BINARY_DIR}/online-archives)
    add_custom_command(OUTPUT ${CORVALA_TEST_ARCHIVES}/good.zip
        COMMAND ${CORVALA_PYTHON} ${CMAKE_SOURCE_DIR}/tests/online/make_test_archives.py
                ${CORVALA_DATA_DIR}/ZanCorvalaDataFiles2025 ${CORVALA_TEST_ARCHIVES}
        DEPENDS ${CMAKE_SOURCE_DIR}/tests/online/make_test_archives.py corvala-instruments
        COMMENT "Writing the test archives")
    add_custom_target(corvala-test-archives DEPENDS ${CORVALA_TEST_ARCHIVES}/good.zip)
    add_dependencies(online_tests corvala-test-archives)
    target_compile_definitions(online_tests PRIVATE CORVALA_TEST_ARCHIVES="${CORVALA_TEST_ARCHIVES}")
endif()
