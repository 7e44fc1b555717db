// A process that uses the web view as a host process uses the plug-in's: it makes a view, lets it go and shuts the
// framework down, which unloads what the framework opened. Then it reports whether the platform's web view library,
// whose script engine keeps a thread of its own running, is still loaded: unloaded, that thread would wake into
// unmapped code and crash the process.
//
// With --slow-helper the view's helper process (a fork of this one) takes seconds to exit, as on a busy machine,
// so the view's destruction has to terminate it: the probe must still finish.
//
//     webview-exit-probe [--slow-helper]
//
// Exit status: 0 still loaded, 1 unloaded, 2 the library could not be opened at all (nothing to tell).

#include "ZanCustomWebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr int keptLoaded = 0, unloaded = 1, unavailable = 2;

/** True when a file whose path contains `name` is mapped into this process. */
bool isMapped (const char* name)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (name);
}

// The library the framework opens, and the one among its dependencies whose thread outlives every view.
const char* const webViewLibrary = "libwebkit2gtk-4.0.so";
const char* const scriptEngineLibrary = "libjavascriptcoregtk-4.0.so";

pid_t probeProcess = 0;

/** Registered before the view forks its helper, so the helper runs it as it exits; the probe itself does not. */
void exitSlowlyInTheHelper()
{
    if (::getpid() != probeProcess)
        ::sleep (5); // well past the moment the view stops waiting for its helper to quit
}
} // namespace

int main (int argc, char** argv)
{
    probeProcess = ::getpid();
    if (argc > 1 && std::strcmp (argv[1], "--slow-helper") == 0)
        std::atexit (exitSlowlyInTheHelper);

    {
        juce::ScopedJuceInitialiser_GUI framework;
        ZanCustomWebBrowser view;
        if (! isMapped (webViewLibrary))
            return unavailable;
    }

    return isMapped (webViewLibrary) && isMapped (scriptEngineLibrary) ? keptLoaded : unloaded;
}
