# Test suites that need the framework link the plug-in's shared code target.
foreach(label processor widgets ui editor online host)
    corvala_add_test_suite(${label}_tests ${label} ${CMAKE_SOURCE_DIR}/tests/common/JuceTestEnvironment.cpp)
    if(TARGET ${label}_tests)
        target_link_libraries(${label}_tests PRIVATE corvala_shared corvala_test_support)
    endif()
endforeach()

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
