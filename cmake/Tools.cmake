# corvala-host: a small VST2 host that drives a plug-in through its entry point only, as a real host does.
file(GLOB CORVALA_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
add_executable(corvala-host ${CORVALA_HOST_SOURCES})
target_include_directories(corvala-host PRIVATE ${CORVALA_VST2_SHIM} /usr/include/pluginterfaces ${CMAKE_SOURCE_DIR}/tools/host)
target_link_libraries(corvala-host PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_dependencies(corvala-host Corvala_VST)

file(GLOB CORVALA_GALLERY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gallery/*.cpp)
if(CORVALA_GALLERY_SOURCES)
    add_executable(corvala-gallery ${CORVALA_GALLERY_SOURCES})
    target_link_libraries(corvala-gallery PRIVATE Corvala)
endif()

# Where the built plug-in lands, for tests that load it through the host.
set(CORVALA_PLUGIN_FILE "$<TARGET_FILE:Corvala_VST>")
