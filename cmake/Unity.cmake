# Unity builds: the plug-in's shared code, the test suites and the gallery compile their sources in batches, each
# batch one translation unit. Most of a file's compile time goes into parsing the framework's headers (and
# GoogleTest's); a batch parses them once for all of its files. So every file must be able to stand beside any
# other file of its target: no two of them define one name in an anonymous namespace or as a static, and none
# leaves behind a using-directive or a macro that changes what another one means. The framework's own sources and
# the generated ones are compiled on their own (Plugin.cmake). CORVALA_UNITY_BUILD=OFF compiles file by file, which
# rebuilds one edited file sooner.
option(CORVALA_UNITY_BUILD "Compile our own sources in batches of several files" ON)
set(CORVALA_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per translation unit of a unity build")

function(corvala_unity_build target)
    if(NOT CORVALA_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVALA_UNITY_BATCH_SIZE})
    # GCC reports a class deriving from a type of an anonymous namespace unless both are defined in the main file,
    # since such a class defined in a header could differ from one translation unit to the next. A batch includes
    # its files, so every test whose fixture lives in an anonymous namespace would be reported; each such class is
    # still defined in one translation unit only.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
