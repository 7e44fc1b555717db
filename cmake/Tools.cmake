# corvala-host: a small VST2 host that drives a plug-in through its entry point only, as a real host does.
file(GLOB CORVALA_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
add_executable(corvala-host ${CORVALA_HOST_SOURCES})
target_include_directories(corvala-host PRIVATE ${CORVALA_VST2_SHIM} ${CMAKE_SOURCE_DIR}/tools/host)
target_include_directories(corvala-host SYSTEM PRIVATE /usr/include/pluginterfaces)
target_link_libraries(corvala-host PRIVATE ${CMAKE_DL_LIBS} Threads::Threads X11 Xtst)
add_dependencies(corvala-host Corvala_VST)

file(GLOB CORVALA_GALLERY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gallery/*.cpp)
if(CORVALA_GALLERY_SOURCES)
    add_executable(corvala-gallery ${CORVALA_GALLERY_SOURCES})
    corvala_unity_build(corvala-gallery)
    target_link_libraries(corvala-gallery PRIVATE corvala_shared)
endif()

# corvala-build-instruments: synthesises the three piano models into instrument data files at build time.
# They are never committed; the build writes them under data/ in the build folder, laid out as the data
# archive holds them.
file(GLOB CORVALA_INSTRUMENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/instruments/*.cpp)
add_executable(corvala-build-instruments ${CORVALA_INSTRUMENT_SOURCES})
target_include_directories(corvala-build-instruments PRIVATE ${CMAKE_SOURCE_DIR}/tools/instruments)
target_link_libraries(corvala-build-instruments PRIVATE corvala_test_support)

set(CORVALA_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(CORVALA_DATA_FOLDER ${CORVALA_DATA_DIR}/ZanCorvalaDataFiles2025)
set(CORVALA_DATA_FILES
    ${CORVALA_DATA_FOLDER}/ZanCorvala2025_Type1.bin
    ${CORVALA_DATA_FOLDER}/ZanCorvala2025_Type2.bin
    ${CORVALA_DATA_FOLDER}/ZanCorvala2025_Type5.bin
    ${CORVALA_DATA_FOLDER}/CorvalaDataVers.txt)
# The one rule that synthesises the models, owned by corvala-instruments alone. A make build copies a custom
# command into every target of this folder whose own commands depend on one of its outputs, where two copies
# then run at once and write the same files; so the commands that use the models depend on the stamp instead, a
# by-product, which brings no copy along, and on the target corvala-instruments, which runs the rule first.
set(CORVALA_DATA_STAMP ${CORVALA_DATA_DIR}/models.stamp)
add_custom_command(OUTPUT ${CORVALA_DATA_FILES}
    BYPRODUCTS ${CORVALA_DATA_STAMP}
    COMMAND corvala-build-instruments ${CORVALA_DATA_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CORVALA_DATA_STAMP}
    DEPENDS corvala-build-instruments
    COMMENT "Synthesising the piano models")
add_custom_target(corvala-instruments ALL DEPENDS ${CORVALA_DATA_FILES})

# The data archive exactly as the download delivers it: the data-file folder with its files. Fixed file
# times, a fixed entry order and no extra attributes keep the archive the same from build to build. The times
# are set on copies, so that the models themselves keep theirs and a build with nothing changed makes nothing.
find_program(CORVALA_ZIP zip)
if(CORVALA_ZIP)
    set(CORVALA_DATA_ARCHIVE ${CORVALA_DATA_DIR}/CorvalaData.zip)
    set(CORVALA_ARCHIVE_STAGING ${CMAKE_BINARY_DIR}/data-archive-staging)
    set(CORVALA_ARCHIVE_ENTRIES ZanCorvalaDataFiles2025/CorvalaDataVers.txt ZanCorvalaDataFiles2025/ZanCorvala2025_Type1.bin
                                ZanCorvalaDataFiles2025/ZanCorvala2025_Type2.bin ZanCorvalaDataFiles2025/ZanCorvala2025_Type5.bin)
    file(MAKE_DIRECTORY ${CORVALA_ARCHIVE_STAGING})
    add_custom_command(OUTPUT ${CORVALA_DATA_ARCHIVE}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${CORVALA_DATA_ARCHIVE} ZanCorvalaDataFiles2025
        COMMAND ${CMAKE_COMMAND} -E make_directory ZanCorvalaDataFiles2025
        COMMAND ${CMAKE_COMMAND} -E copy ${CORVALA_DATA_FILES} ZanCorvalaDataFiles2025
        COMMAND touch -d "2025-01-01 00:00:00 UTC" ZanCorvalaDataFiles2025 ${CORVALA_ARCHIVE_ENTRIES}
        COMMAND ${CORVALA_ZIP} -X -q ${CORVALA_DATA_ARCHIVE} ZanCorvalaDataFiles2025/ ${CORVALA_ARCHIVE_ENTRIES}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ZanCorvalaDataFiles2025
        WORKING_DIRECTORY ${CORVALA_ARCHIVE_STAGING}
        DEPENDS ${CORVALA_DATA_STAMP}
        COMMENT "Packing the data archive")
    add_custom_target(corvala-data-archive ALL DEPENDS ${CORVALA_DATA_ARCHIVE})
    add_dependencies(corvala-data-archive corvala-instruments)
endif()

# corvala-ui-art: draws the icons and the panel background that the UI description uses. Its pictures are
# committed in Source/Resources; run it from the source folder to draw them again after changing it.
file(GLOB CORVALA_UIART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/uiart/*.cpp)
if(CORVALA_UIART_SOURCES)
    add_executable(corvala-ui-art ${CORVALA_UIART_SOURCES})
    target_link_libraries(corvala-ui-art PRIVATE corvala_shared)
endif()

# corvala-ui-shots: builds the editor's panels from the embedded UI description and writes a picture of each page.
file(GLOB CORVALA_UISHOTS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/uishots/*.cpp)
if(CORVALA_UISHOTS_SOURCES)
    add_executable(corvala-ui-shots ${CORVALA_UISHOTS_SOURCES})
    target_link_libraries(corvala-ui-shots PRIVATE corvala_shared)
endif()

# The level measurements shared by corvala-loudness and the processor's level checks: the shipped models,
# cabinets and factory programs played through the processor, measured with libebur128 (EBU R 128).
find_path(CORVALA_EBUR128_INCLUDE ebur128.h REQUIRED)
find_library(CORVALA_EBUR128_LIBRARY ebur128 REQUIRED)
add_library(corvala_levels STATIC ${CMAKE_SOURCE_DIR}/tools/loudness/LevelRig.cpp)
target_include_directories(corvala_levels PUBLIC ${CMAKE_SOURCE_DIR}/tools/loudness ${CORVALA_EBUR128_INCLUDE})
target_link_libraries(corvala_levels PUBLIC corvala_shared ${CORVALA_EBUR128_LIBRARY})
target_compile_options(corvala_levels PRIVATE -Wshadow)

# corvala-loudness: prints the loudness table of the README (models, cabinets, factory programs).
add_executable(corvala-loudness ${CMAKE_SOURCE_DIR}/tools/loudness/LoudnessMain.cpp)
target_link_libraries(corvala-loudness PRIVATE corvala_levels)
target_compile_options(corvala-loudness PRIVATE -Wshadow)
add_dependencies(corvala-loudness corvala-instruments)
