# Several engine formulas rely on IEEE infinities and NaN checks: never build with finite-math flags.
add_compile_options(-fno-fast-math -Wall -Wextra -Wno-unused-parameter)

if(CORVALA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(CORVALA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
