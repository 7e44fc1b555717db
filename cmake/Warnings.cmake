# Warnings. Our own code builds clean under these flags (the plug-in's shared code also under the framework's
# recommended set, see Plugin.cmake). What is not ours is silenced where it comes from: the framework's module
# sources are compiled without warnings and its headers, like the VST2 headers, are included as system headers.
# A warning in our own code is an error under CI; on a developer machine, when CORVALA_WERROR is set.
if(DEFINED ENV{CI})
    set(CORVALA_WERROR_DEFAULT ON)
else()
    set(CORVALA_WERROR_DEFAULT OFF)
endif()
option(CORVALA_WERROR "Make a warning in our own code an error" ${CORVALA_WERROR_DEFAULT})

add_compile_options(-Wall -Wextra -Wshadow)
if(CORVALA_WERROR)
    add_compile_options(-Werror)
endif()

