// A host process with crash handlers of its own (or none) that opens a plug-in and crashes on purpose: with the
// plug-in open, or after closing it and unloading its library. Prints "key: value" lines for the host tests; when
// its own handler runs, the handler says what it saw and the process exits with hostHandlerExit.
//
//     crash_chain_probe PLUGIN.so LOG_FILE segv|abort info|plain|none open|unloaded
//
// info installs handlers with SA_SIGINFO, plain without, none leaves the default actions; LOG_FILE is where the
// plug-in writes its crash log, which the handler looks for when it runs.

#include "VstPlugin.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr int hostHandlerExit = 42;
constexpr int fatalSignals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };

const char* logFile = nullptr;

// Async-signal-safe output: write(2) of fixed texts and a small decimal number.
void say (const char* text) { (void) ! ::write (STDOUT_FILENO, text, std::strlen (text)); }

void sayNumber (int value)
{
    char digits[16];
    int n = 0;
    do
    {
        digits[n++] = (char) ('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 15);
    while (n > 0)
        (void) ! ::write (STDOUT_FILENO, &digits[--n], 1);
}

void reportAndLeave (int signal, bool withInfo, bool infoMatches)
{
    say ("host-handler: ");
    sayNumber (signal);
    say ("\nhost-handler-style: ");
    say (withInfo ? "info" : "plain");
    say ("\nhost-handler-info: ");
    say (withInfo ? (infoMatches ? "yes" : "no") : "none");
    say ("\nlog-before-host-handler: ");
    say (::access (logFile, F_OK) == 0 ? "yes" : "no");
    say ("\n");
    ::_exit (hostHandlerExit);
}

void plainHandler (int signal) { reportAndLeave (signal, false, false); }

void infoHandler (int signal, siginfo_t* info, void*)
{
    reportAndLeave (signal, true, info != nullptr && info->si_signo == signal);
}

struct sigaction ownAction (const std::string& style)
{
    struct sigaction action {};
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGUSR1); // a mask of its own, which must come back as it was
    if (style == "info")
    {
        action.sa_sigaction = infoHandler;
        action.sa_flags = SA_SIGINFO;
    }
    else if (style == "plain")
    {
        action.sa_handler = plainHandler;
        action.sa_flags = SA_RESTART;
    }
    else
    {
        action.sa_handler = SIG_DFL;
    }
    return action;
}

bool sameAction (const struct sigaction& a, const struct sigaction& b)
{
    if (a.sa_flags != b.sa_flags || (void*) a.sa_handler != (void*) b.sa_handler)
        return false;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember (&a.sa_mask, s) != sigismember (&b.sa_mask, s))
            return false;
    return true;
}

// The null write must be a real SIGSEGV, also in a build with the undefined-behaviour checker.
[[noreturn]] __attribute__ ((no_sanitize ("undefined"))) void crash (const std::string& how)
{
    if (how == "abort")
        std::abort();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    ::_exit (3); // the crash did not happen
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so LOG_FILE segv|abort info|plain|none open|unloaded\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1], how = argv[3], style = argv[4], when = argv[5];
    logFile = argv[2];

    struct rlimit noCore { 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);

    // The host's handlers, as the kernel reports them back once installed.
    struct sigaction installed[sizeof (fatalSignals) / sizeof (fatalSignals[0])];
    for (size_t i = 0; i < sizeof (fatalSignals) / sizeof (fatalSignals[0]); ++i)
    {
        const auto action = ownAction (style);
        sigaction (fatalSignals[i], &action, nullptr);
        sigaction (fatalSignals[i], nullptr, &installed[i]);
    }

    VstPlugin::processLevel = 4;
    auto* plugin = new VstPlugin();
    std::string error;
    if (! plugin->load (path, error))
    {
        std::printf ("load: %s\n", error.c_str());
        return 1;
    }
    plugin->start (44100.0, 512);

    if (when == "unloaded")
    {
        void* library = plugin->library;
        plugin->close();
        delete plugin;
        dlclose (library);

        void* still = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        std::printf ("unloaded: %s\n", still == nullptr ? "yes" : "no");
        if (still != nullptr)
            dlclose (still);

        bool same = true;
        for (size_t i = 0; i < sizeof (fatalSignals) / sizeof (fatalSignals[0]); ++i)
        {
            struct sigaction now {};
            sigaction (fatalSignals[i], nullptr, &now);
            if (! sameAction (now, installed[i]))
            {
                std::printf ("changed-handler: %d\n", fatalSignals[i]);
                same = false;
            }
        }
        std::printf ("handlers-as-installed: %s\n", same ? "yes" : "no");
    }
    std::fflush (stdout);

    crash (how);
}
