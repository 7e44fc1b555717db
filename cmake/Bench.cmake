# Benchmarks measure speed; they are never run as tests.
find_package(benchmark QUIET)
file(GLOB CORVALA_ENGINE_BENCH CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/engine/*.cpp)
if(benchmark_FOUND AND CORVALA_ENGINE_BENCH)
    add_executable(engine_bench ${CORVALA_ENGINE_BENCH})
    target_link_libraries(engine_bench PRIVATE corvala_engine corvala_test_support benchmark::benchmark benchmark::benchmark_main)
endif()

# The whole processor's render cost: a plain timing program, since each case builds a processor.
if(NOT CORVALA_ENGINE_ONLY)
    file(GLOB CORVALA_PROCESSOR_BENCH CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/processor/*.cpp)
    if(CORVALA_PROCESSOR_BENCH)
        add_executable(processor_bench ${CORVALA_PROCESSOR_BENCH})
        target_link_libraries(processor_bench PRIVATE corvala_shared corvala_test_support)
        target_include_directories(processor_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
    endif()

    # What a piano-model change costs a host thread that waits for it, on the shipped models.
    if(TARGET corvala-instruments)
        add_executable(model_change_bench ${CMAKE_SOURCE_DIR}/bench/model/ModelChangeBench.cpp)
        target_link_libraries(model_change_bench PRIVATE corvala_shared)
        target_compile_definitions(model_change_bench PRIVATE CORVALA_DATA_DIR="${CORVALA_DATA_DIR}")
        add_dependencies(model_change_bench corvala-instruments)
    endif()

    # The cost of an open editor left alone: a plain timing program with a window, so it needs a display.
    file(GLOB CORVALA_EDITOR_BENCH CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/editor/*.cpp)
    if(CORVALA_EDITOR_BENCH)
        add_executable(editor_bench ${CORVALA_EDITOR_BENCH})
        target_link_libraries(editor_bench PRIVATE corvala_shared)
        target_include_directories(editor_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
    endif()
endif()
