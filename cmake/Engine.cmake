# The sound engine and the effect units: plain C++, no JUCE.
file(GLOB CORVALA_ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Source/engine/*.cpp)
add_library(corvala_engine STATIC ${CORVALA_ENGINE_SOURCES})
target_include_directories(corvala_engine PUBLIC ${CMAKE_SOURCE_DIR}/Source/engine)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
find_package(Threads REQUIRED)
target_link_libraries(corvala_engine PUBLIC PkgConfig::FFTW3F Threads::Threads)
