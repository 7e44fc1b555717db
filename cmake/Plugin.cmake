# The plug-in: JUCE's VST2 client over our own VST2 headers (Debian fst plus a shim that completes it).
find_package(JUCE CONFIG REQUIRED)

# The framework's module sources (and its plug-in client's) are compiled without warnings: nothing of ours is in
# them. Its headers reach our code as system headers (below).
file(GLOB CORVALA_FRAMEWORK_SOURCES ${JUCE_MODULES_DIR}/*/*.cpp)
set_source_files_properties(${CORVALA_FRAMEWORK_SOURCES} PROPERTIES COMPILE_OPTIONS -w)
# Each of them is already a whole module in one file, and they are not written to share a translation unit.
set_source_files_properties(${CORVALA_FRAMEWORK_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

set(CORVALA_VST2_SHIM ${CMAKE_SOURCE_DIR}/Source/vst2shim)
juce_set_vst2_sdk_path(${CORVALA_VST2_SHIM})

juce_add_plugin(Corvala
    PRODUCT_NAME "Corvala"
    COMPANY_NAME "Orvanta"
    PLUGIN_MANUFACTURER_CODE Orvt
    PLUGIN_CODE KTX7
    VERSION 1.0.0
    FORMATS VST
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST2_CATEGORY kPlugCategSynth
    NEEDS_CURL FALSE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The shared code target `Corvala` is what tests, tools and benchmarks link, so the code under test is the
# code that ships; `Corvala_VST` adds only the framework's VST2 entry point.
file(GLOB CORVALA_PLUGIN_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/Source/*.cpp
    ${CMAKE_SOURCE_DIR}/Source/programs/*.cpp
    ${CMAKE_SOURCE_DIR}/Source/widgets/*.cpp
    ${CMAKE_SOURCE_DIR}/Source/ui/*.cpp
    ${CMAKE_SOURCE_DIR}/Source/editor/*.cpp
    ${CMAKE_SOURCE_DIR}/Source/transfer/*.cpp)
# The entry points belong to the plug-in file alone (below).
list(FILTER CORVALA_PLUGIN_SOURCES EXCLUDE REGEX "/PluginEntryPoint\\.cpp$")
target_sources(Corvala PRIVATE ${CORVALA_PLUGIN_SOURCES})
corvala_unity_build(Corvala)
# It asks the framework for its X declarations, whose macros must reach no other source.
set_source_files_properties(${CMAKE_SOURCE_DIR}/Source/widgets/ZanQueuedInput.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(Corvala PUBLIC
    ${CMAKE_SOURCE_DIR}/Source
    ${CMAKE_SOURCE_DIR}/Source/programs
    ${CMAKE_SOURCE_DIR}/Source/widgets
    ${CMAKE_SOURCE_DIR}/Source/ui
    ${CMAKE_SOURCE_DIR}/Source/editor
    ${CMAKE_SOURCE_DIR}/Source/transfer)
target_include_directories(Corvala SYSTEM PUBLIC ${JUCE_MODULES_DIR} /usr/include/pluginterfaces)

# Embedded resources, found at run time by their mangled file names.
file(GLOB CORVALA_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Source/Resources/*.*)
list(FILTER CORVALA_RESOURCE_FILES EXCLUDE REGEX "README|\\.md$")

# The about screen's clip is drawn at build time by our own program and packed as the editor reads it: a ZIP
# whose one entry holds the frames. A fixed file time keeps the archive the same from build to build.
add_executable(corvala-make-animation ${CMAKE_SOURCE_DIR}/tools/animation/MakeAnimation.cpp)
find_program(CORVALA_ZIP_FOR_RESOURCES zip REQUIRED)
set(CORVALA_GENERATED_RESOURCES ${CMAKE_BINARY_DIR}/generated-resources)
set(CORVALA_ANIMATION_ZIP ${CORVALA_GENERATED_RESOURCES}/Animation.zip)
add_custom_command(OUTPUT ${CORVALA_ANIMATION_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVALA_GENERATED_RESOURCES}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${CORVALA_ANIMATION_ZIP} Animation.bin
    COMMAND corvala-make-animation Animation.bin
    COMMAND touch -d "2025-01-01 00:00:00 UTC" Animation.bin
    COMMAND ${CORVALA_ZIP_FOR_RESOURCES} -X -q -9 ${CORVALA_ANIMATION_ZIP} Animation.bin
    COMMAND ${CMAKE_COMMAND} -E rm -f Animation.bin
    # The framework's resource step watches only its list of files, not the files: touching the list makes it
    # embed the new clip.
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/juce_binarydata_CorvalaResources/JuceLibraryCode/input_file_list
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS corvala-make-animation
    COMMENT "Drawing the about screen's clip")
# The framework's resource step wants its files to exist when the build is configured: an empty stand-in is
# left there, older than the program that draws the clip, so the first build replaces it.
if(NOT EXISTS ${CORVALA_ANIMATION_ZIP})
    file(WRITE ${CORVALA_ANIMATION_ZIP} "")
    file(TOUCH_NOCREATE ${CORVALA_ANIMATION_ZIP})
endif()
list(APPEND CORVALA_RESOURCE_FILES ${CORVALA_ANIMATION_ZIP})
if(CORVALA_RESOURCE_FILES)
    juce_add_binary_data(CorvalaResources HEADER_NAME BinaryData.h NAMESPACE BinaryData
        SOURCES ${CORVALA_RESOURCE_FILES})
    # The framework's rule regenerates the embedded data only when the list of files changes; an edited
    # resource (the UI description, an image) must reach the plug-in as well.
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_CorvalaResources/JuceLibraryCode/BinaryData1.cpp
        APPEND DEPENDS ${CORVALA_RESOURCE_FILES})
    target_link_libraries(Corvala PRIVATE CorvalaResources)
    add_custom_target(corvala-animation DEPENDS ${CORVALA_ANIMATION_ZIP})
    add_dependencies(CorvalaResources corvala-animation)
    target_compile_definitions(Corvala PUBLIC CORVALA_HAS_RESOURCES=1)
endif()

# The help's web view and the online services are the only users of WebKit and curl, and the plug-in must load
# and play on a machine that has neither: the framework opens both at run time (its web view loads WebKit and GTK
# when one is first shown; curl is loaded at the first download), so only their headers are needed here and
# neither library is linked.
pkg_check_modules(CORVALA_WEBKIT REQUIRED webkit2gtk-4.0 gtk+-x11-3.0)
pkg_check_modules(CORVALA_CURL REQUIRED libcurl)
target_include_directories(Corvala SYSTEM PRIVATE ${CORVALA_WEBKIT_INCLUDE_DIRS} ${CORVALA_CURL_INCLUDE_DIRS})

target_compile_definitions(Corvala PUBLIC
    JUCE_WEB_BROWSER=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    "JucePlugin_PreferredChannelConfigurations={2,2}")

# The framework's modules are compiled once, into this target: they are linked privately (a public link would
# compile every module again in each program that links it). Programs that link it see the module headers and
# settings through the two properties re-exported below, as the framework does for its own wrapper targets.
target_link_libraries(Corvala
    PRIVATE
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_data_structures
    PUBLIC
        corvala_engine)

# Under the sanitizers the framework's own checks are kept and logged, so the tests can fail on them.
if(CORVALA_SANITIZE)
    target_compile_definitions(Corvala PUBLIC JUCE_LOG_ASSERTIONS=1)
endif()

# What a program built on the shared code needs to compile against it (tests, tools, benchmarks).
add_library(corvala_shared INTERFACE)
target_link_libraries(corvala_shared INTERFACE Corvala)
target_include_directories(corvala_shared INTERFACE $<TARGET_PROPERTY:Corvala,INCLUDE_DIRECTORIES>)
target_include_directories(corvala_shared SYSTEM INTERFACE ${JUCE_MODULES_DIR} /usr/include/pluginterfaces)
target_compile_definitions(corvala_shared INTERFACE $<TARGET_PROPERTY:Corvala,COMPILE_DEFINITIONS>)

# Hosts look for the plug-in file by its product name.
set_target_properties(Corvala_VST PROPERTIES PREFIX "")

# Our entry points take the framework's place, so that the calls that touch the framework's shared state come one at
# a time whatever threads a host makes them on (see PluginEntryPoint.cpp): the framework's own is renamed in its
# client, and `main`, the name older hosts look for, is made to name ours too (a symbol set at link time takes the
# place of the framework's definition of it).
target_sources(Corvala_VST PRIVATE ${CMAKE_SOURCE_DIR}/Source/PluginEntryPoint.cpp)
target_include_directories(Corvala_VST PRIVATE ${CORVALA_VST2_SHIM})
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp
    TARGET_DIRECTORY Corvala_VST PROPERTIES COMPILE_DEFINITIONS VSTPluginMain=frameworkVSTPluginMain)
target_link_options(Corvala_VST PRIVATE -Wl,--defsym=main=VSTPluginMain)

# The plug-in exports its entry points and nothing else (the list is in PluginExports.map).
set(CORVALA_PLUGIN_EXPORTS ${CMAKE_SOURCE_DIR}/cmake/PluginExports.map)
target_link_options(Corvala_VST PRIVATE -Wl,--version-script=${CORVALA_PLUGIN_EXPORTS})
set_property(TARGET Corvala_VST APPEND PROPERTY LINK_DEPENDS ${CORVALA_PLUGIN_EXPORTS})
