# The guarded home's fixture (see cmake/TestHome.cmake), run by CTest:
#     cmake -DSTEP=prepare|check -DGUARD=FOLDER -DSCRATCH=FOLDER -P TestHomeGuard.cmake
# prepare: the guarded home fresh, empty and read-only, and the test programs' scratch folder fresh;
# check:   fails, naming them, when anything appeared in the guarded home.
if(STEP STREQUAL "prepare")
    foreach(folder ${GUARD} ${SCRATCH})
        if(EXISTS ${folder})
            # A failed run may have left a read-only folder with something in it.
            file(CHMOD_RECURSE ${folder} FILE_PERMISSIONS OWNER_READ OWNER_WRITE
                                         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
            file(REMOVE_RECURSE ${folder})
        endif()
        file(MAKE_DIRECTORY ${folder})
    endforeach()
    file(CHMOD ${GUARD} PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
elseif(STEP STREQUAL "check")
    if(NOT IS_DIRECTORY ${GUARD})
        message(FATAL_ERROR "the home the tests were given (${GUARD}) has gone")
    endif()
    file(GLOB_RECURSE written LIST_DIRECTORIES true "${GUARD}/*")
    if(written)
        list(JOIN written "\n  " listed)
        message(FATAL_ERROR "tests wrote into the home they were given, which stands for the home of whoever runs "
                            "them (${GUARD}):\n  ${listed}")
    endif()
    message(STATUS "nothing was written into ${GUARD}")
else()
    message(FATAL_ERROR "STEP must be prepare or check")
endif()
