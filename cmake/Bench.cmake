# Benchmarks measure speed; they are never run as tests.
find_package(benchmark QUIET)
file(GLOB CORVALA_ENGINE_BENCH CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/engine/*.cpp)
if(benchmark_FOUND AND CORVALA_ENGINE_BENCH)
    add_executable(engine_bench ${CORVALA_ENGINE_BENCH})
    target_link_libraries(engine_bench PRIVATE corvala_engine corvala_test_support benchmark::benchmark benchmark::benchmark_main)
endif()
