# AddressSanitizer with UndefinedBehaviorSanitizer, or ThreadSanitizer, over everything the build compiles.
if(CORVALA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # With the address checker's instrumentation GCC 12 takes values in the standard library's own code for
    # uninitialised (std::regex among them) and, warnings being errors under CI, would stop the build; the
    # Release build keeps the warning for our code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
    # The interface's code paints with numbers turned into pixels: a NaN or an out-of-range value turned into an
    # integer must stop the run (GCC leaves this check out of "undefined").
    if(NOT CORVALA_ENGINE_ONLY)
        add_compile_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow)
        add_link_options(-fsanitize=float-cast-overflow)
    endif()
endif()
if(CORVALA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
