// Every test program runs in a home of its own, made fresh when it starts and removed when it ends: HOME and the
// XDG folders (settings, caches, data, state, run-time files) point into it before anything else in the process
// can read them, so no test, nor the framework, the web view or a helper it starts, reads or writes the home of
// whoever runs the tests. The folder is made under CORVALA_TEST_SCRATCH (CTest sets it, below the build folder),
// else under TMPDIR or /tmp. A test that needs a home of its own in turn (a scratch home with models) sets it over
// this one.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Plain storage only: this runs before the program's other static objects are constructed.
char scratchHomePath[4096];
pid_t scratchHomeOwner = 0;

[[noreturn]] void refuseToRun (const char* what, const char* where)
{
    std::fprintf (stderr, "cannot %s %s: %s; the tests do not run in the real home folder\n", what, where,
                  std::strerror (errno));
    std::_Exit (1);
}

void setUnder (const char* name, const char* relative, mode_t mode)
{
    char path[sizeof (scratchHomePath) + 64];
    std::snprintf (path, sizeof (path), "%s/%s", scratchHomePath, relative);
    // Each level of a nested folder in turn.
    for (char* slash = std::strchr (path + std::strlen (scratchHomePath) + 1, '/'); slash != nullptr;
         slash = std::strchr (slash + 1, '/'))
    {
        *slash = 0;
        ::mkdir (path, 0700);
        *slash = '/';
    }
    if (::mkdir (path, mode) != 0 && errno != EEXIST)
        refuseToRun ("make", path);
    ::setenv (name, path, 1);
}

__attribute__ ((constructor (101))) void enterScratchHome()
{
    const char* root = std::getenv ("CORVALA_TEST_SCRATCH");
    if (root == nullptr || *root == 0)
        root = std::getenv ("TMPDIR");
    if (root == nullptr || *root == 0)
        root = "/tmp";
    ::mkdir (root, 0755);

    std::snprintf (scratchHomePath, sizeof (scratchHomePath), "%s/home-XXXXXX", root);
    if (::mkdtemp (scratchHomePath) == nullptr)
        refuseToRun ("make a scratch home in", root);
    scratchHomeOwner = ::getpid();

    ::setenv ("HOME", scratchHomePath, 1);
    setUnder ("XDG_CONFIG_HOME", ".config", 0700);
    setUnder ("XDG_CACHE_HOME", ".cache", 0700);
    setUnder ("XDG_DATA_HOME", ".local/share", 0700);
    setUnder ("XDG_STATE_HOME", ".local/state", 0700);
    setUnder ("XDG_RUNTIME_DIR", "run", 0700);
}

// A child forked by a test (the web view's, a lock holder) that leaves through exit() leaves the home to the
// process that made it.
__attribute__ ((destructor)) void leaveScratchHome()
{
    if (scratchHomeOwner != ::getpid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all (scratchHomePath, ignored);
}
} // namespace
