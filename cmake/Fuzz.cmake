# libFuzzer target for the data-file loader and the render behind it. Needs clang:
#   cmake -S . -B build-fuzz -DCORVALA_ENGINE_ONLY=ON -DCORVALA_FUZZ=ON -DCORVALA_BENCH=OFF \
#         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
#   cmake --build build-fuzz --target load_and_render_fuzz && ctest --test-dir build-fuzz -L fuzz
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CORVALA_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()

# The engine itself is instrumented too, so that findings inside it are seen and coverage guides the fuzzer.
set(CORVALA_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_compile_options(corvala_engine PRIVATE -fsanitize=fuzzer-no-link ${CORVALA_FUZZ_FLAGS})
target_link_options(corvala_engine INTERFACE -fsanitize=address,undefined)

add_executable(load_and_render_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/LoadAndRenderFuzz.cpp)
target_compile_options(load_and_render_fuzz PRIVATE -fsanitize=fuzzer ${CORVALA_FUZZ_FLAGS})
target_link_options(load_and_render_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(load_and_render_fuzz PRIVATE corvala_engine)

# Valid files of every kind to start from, written by the tests' data-file writer.
add_executable(fuzz_seed_corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/WriteSeedCorpus.cpp)
target_link_libraries(fuzz_seed_corpus PRIVATE corvala_test_support)

# A bounded run for CI: a fixed time and a memory limit, starting from a fresh seed corpus.
set(CORVALA_FUZZ_SECONDS 60 CACHE STRING "Seconds the fuzz run takes in CTest")
set(CORVALA_FUZZ_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus)
add_test(NAME fuzz_seed_corpus COMMAND fuzz_seed_corpus ${CORVALA_FUZZ_CORPUS})
set_tests_properties(fuzz_seed_corpus PROPERTIES LABELS fuzz FIXTURES_SETUP fuzz_corpus TIMEOUT ${CORVALA_TEST_TIMEOUT})
add_test(NAME load_and_render_fuzz
         COMMAND load_and_render_fuzz -max_total_time=${CORVALA_FUZZ_SECONDS} -rss_limit_mb=2048 -max_len=65536
                 ${CORVALA_FUZZ_CORPUS})
set_tests_properties(load_and_render_fuzz PROPERTIES LABELS fuzz TIMEOUT 600 FIXTURES_REQUIRED fuzz_corpus)

# libFuzzer target for the notification feed reader. It needs only the framework's core, compiled here on its
# own (instrumented, so coverage reaches the XML reader) since this build has no plug-in.
set(CORVALA_JUCE_MODULES /usr/share/juce/modules)
add_library(fuzz_juce_core STATIC ${CORVALA_JUCE_MODULES}/juce_core/juce_core.cpp)
target_include_directories(fuzz_juce_core PUBLIC ${CORVALA_JUCE_MODULES})
target_compile_definitions(fuzz_juce_core PUBLIC JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=0
                                                  JUCE_USE_CURL=0 JUCE_MODULE_AVAILABLE_juce_core=1)
target_compile_options(fuzz_juce_core PRIVATE -w -fsanitize=fuzzer-no-link ${CORVALA_FUZZ_FLAGS})
target_link_libraries(fuzz_juce_core PUBLIC pthread dl rt z)

add_executable(notification_feed_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/NotificationFeedFuzz.cpp
                                      ${CMAKE_SOURCE_DIR}/Source/editor/ZanNotificationFeed.cpp
                                      ${CMAKE_SOURCE_DIR}/Source/transfer/ZanWebAddress.cpp)
target_include_directories(notification_feed_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/Source/editor ${CMAKE_SOURCE_DIR}/Source/transfer)
target_compile_options(notification_feed_fuzz PRIVATE -fsanitize=fuzzer ${CORVALA_FUZZ_FLAGS})
target_link_options(notification_feed_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(notification_feed_fuzz PRIVATE fuzz_juce_core)

set(CORVALA_FEED_FUZZ_SECONDS 30 CACHE STRING "Seconds the feed fuzz run takes in CTest")
set(CORVALA_FEED_CORPUS ${CMAKE_BINARY_DIR}/feed-corpus)
file(MAKE_DIRECTORY ${CORVALA_FEED_CORPUS})
add_test(NAME notification_feed_fuzz
         COMMAND notification_feed_fuzz -max_total_time=${CORVALA_FEED_FUZZ_SECONDS} -rss_limit_mb=2048 -max_len=65536
                 ${CORVALA_FEED_CORPUS} ${CMAKE_SOURCE_DIR}/tests/fuzz/feed-seeds)
set_tests_properties(notification_feed_fuzz PROPERTIES LABELS fuzz TIMEOUT 600)
corvala_guard_tests_home(fuzz_seed_corpus load_and_render_fuzz notification_feed_fuzz)
