#pragma once

#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TestSupport
{
/** The user and group a test takes when the superuser's rights would hide what it checks ("nobody", "nogroup"). */
inline constexpr uid_t unprivilegedUser = 65534;
inline constexpr gid_t unprivilegedGroup = 65534;

/** What came of running the current test again as the unprivileged user. */
struct UnprivilegedRun
{
    bool started = false;  ///< the test ran as that user; when false, `output` says why not
    bool passed = false;   ///< it ran to the end and passed
    bool skipped = false;  ///< it ran and skipped itself
    std::string output;    ///< what the test program printed
};

/**
    A sanitizer's options for the unprivileged run: a suppressions file it names is copied into `folder`, which that
    user can read, wherever the original lies. Other options pass unchanged.
*/
inline std::string sanitizerOptionsFor (const std::string& options, const std::string& folder)
{
    const std::string key = "suppressions=";
    const auto start = options.find (key);
    if (start == std::string::npos || (start > 0 && options[start - 1] != ':' && options[start - 1] != ' '))
        return options;
    const auto valueStart = start + key.size();
    const auto valueEnd = std::min (options.find (':', valueStart), options.find (' ', valueStart));
    const auto path = options.substr (valueStart, valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart);
    const auto copy = folder + "/suppressions.txt";
    std::error_code error;
    if (path.empty() || ! std::filesystem::copy_file (path, copy, error)
        || ::chown (copy.c_str(), unprivilegedUser, unprivilegedGroup) != 0)
        return options;
    return options.substr (0, valueStart) + copy + (valueEnd == std::string::npos ? std::string() : options.substr (valueEnd));
}

/**
    Runs the current test again, alone, in a fresh run of this test program as the unprivileged user and group
    (with no supplementary groups), and waits for it. For a test about file permissions run by the superuser, whom
    no permission stops: there it would show nothing.

    The run's HOME and TMPDIR are a fresh folder the user owns (the test program makes its scratch home there), its
    working folder too, and it gets no display (an unprivileged process cannot use the superuser's one). The
    program is started from the file this process runs, opened before the user changes, so it starts wherever the
    build lies; what it needs beside it (its libraries) must be readable to that user; a sanitizer's suppressions
    file is copied for it.

    Between the fork and the start of the program, the child makes only calls that are safe after a fork in a
    threaded program.
*/
inline UnprivilegedRun runCurrentTestAsUnprivilegedUser()
{
    UnprivilegedRun run;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
    {
        run.output = "no test is running";
        return run;
    }
    const std::string fullName = std::string (info->test_suite_name()) + "." + info->name();

    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path (error) / "corvala-unprivileged-XXXXXX").string();
    if (error || ::mkdtemp (pattern.data()) == nullptr)
    {
        run.output = "cannot make a scratch folder for the unprivileged user: " + std::string (std::strerror (errno));
        return run;
    }
    const std::string folder = pattern;
    if (::chown (folder.c_str(), unprivilegedUser, unprivilegedGroup) != 0 || ::chmod (folder.c_str(), 0700) != 0)
    {
        run.output = "cannot hand " + folder + " to the unprivileged user: " + std::strerror (errno);
        std::filesystem::remove_all (folder, error);
        return run;
    }

    // Everything the child needs is made here, before the fork.
    const int program = ::open ("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        const auto name = entry.substr (0, entry.find ('='));
        if (name == "ASAN_OPTIONS" || name == "TSAN_OPTIONS" || name == "UBSAN_OPTIONS" || name == "LSAN_OPTIONS")
            environment.push_back (name + "=" + sanitizerOptionsFor (entry.substr (name.size() + 1), folder));
        // Its own home goes with the user's: the test program makes it fresh under TMPDIR, since the folders this
        // run uses (its XDG folders, the root its home was made in) are not that user's.
        else if (name != "HOME" && name != "TMPDIR" && name != "DISPLAY" && name != "XAUTHORITY"
                 && name.rfind ("XDG_", 0) != 0 && name != "CORVALA_TEST_SCRATCH")
            environment.push_back (entry);
    }
    environment.push_back ("HOME=" + folder);
    environment.push_back ("TMPDIR=" + folder);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back (entry.data());
    envp.push_back (nullptr);
    std::string name = "unprivileged-test";
    std::string filter = "--gtest_filter=" + fullName;
    char* const argv[] = { name.data(), filter.data(), nullptr };

    // The child reports a failure to become the user or to start the program on its output, then leaves with this.
    constexpr int setUpFailed = 125;
    static const char becomeFailed[] = "cannot become the unprivileged user\n";
    static const char reachFailed[] = "the unprivileged user cannot use its scratch folder (is TMPDIR open to others?)\n";
    static const char startFailed[] = "cannot start the test program as the unprivileged user\n";

    int output[2];
    if (program < 0 || ::pipe2 (output, O_CLOEXEC) != 0)
    {
        run.output = "cannot open this test program or a pipe: " + std::string (std::strerror (errno));
        if (program >= 0)
            ::close (program);
        std::filesystem::remove_all (folder, error);
        return run;
    }

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2 (output[1], STDOUT_FILENO);
        ::dup2 (output[1], STDERR_FILENO);
        const auto leave = [] (const char* message, size_t length) {
            (void) ! ::write (STDERR_FILENO, message, length);
            ::_exit (setUpFailed);
        };
        if (::chdir (folder.c_str()) != 0 || ::setgroups (0, nullptr) != 0 || ::setgid (unprivilegedGroup) != 0
            || ::setuid (unprivilegedUser) != 0 || ::geteuid() != unprivilegedUser || ::getegid() != unprivilegedGroup)
            leave (becomeFailed, sizeof (becomeFailed) - 1);
        if (::access (folder.c_str(), R_OK | W_OK | X_OK) != 0)
            leave (reachFailed, sizeof (reachFailed) - 1);
        ::fexecve (program, argv, envp.data());
        leave (startFailed, sizeof (startFailed) - 1);
    }

    ::close (output[1]);
    ::close (program);
    if (child < 0)
    {
        ::close (output[0]);
        run.output = "cannot fork: " + std::string (std::strerror (errno));
        std::filesystem::remove_all (folder, error);
        return run;
    }

    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (output[0], buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.output.append (buffer, (size_t) n);
    }
    ::close (output[0]);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    std::filesystem::remove_all (folder, error);

    const bool exited = WIFEXITED (status);
    run.started = ! (exited && WEXITSTATUS (status) == setUpFailed);
    run.skipped = run.output.find ("[  SKIPPED ] " + fullName) != std::string::npos;
    run.passed = exited && WEXITSTATUS (status) == 0 && run.output.find ("[       OK ] " + fullName) != std::string::npos;
    return run;
}

/**
    For a test about file permissions: when the superuser runs it, runs it again as the unprivileged user and gives
    the test that run's outcome, then returns true, and the test ends there. A run that cannot be started fails
    under CI and is skipped elsewhere, with the reason, as is one that skipped itself. Returns false, doing
    nothing, for anyone else: the test goes on as whoever runs it.
*/
inline bool ranAsUnprivilegedUserInstead()
{
    if (::geteuid() != 0)
        return false;

    const auto run = runCurrentTestAsUnprivilegedUser();
    [&] {
        CORVALA_REQUIRE_OR_SKIP (run.started, "cannot run as the unprivileged user: " + run.output);
        CORVALA_REQUIRE_OR_SKIP (! run.skipped, "as the unprivileged user, the test skipped itself:\n" + run.output);
        EXPECT_TRUE (run.passed) << "as the unprivileged user:\n" << run.output;
    }();
    return true;
}
} // namespace TestSupport
