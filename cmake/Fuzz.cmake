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
set_tests_properties(fuzz_seed_corpus PROPERTIES LABELS fuzz FIXTURES_SETUP fuzz_corpus)
add_test(NAME load_and_render_fuzz
         COMMAND load_and_render_fuzz -max_total_time=${CORVALA_FUZZ_SECONDS} -rss_limit_mb=2048 -max_len=65536
                 ${CORVALA_FUZZ_CORPUS})
set_tests_properties(load_and_render_fuzz PROPERTIES LABELS fuzz TIMEOUT 600 FIXTURES_REQUIRED fuzz_corpus)
