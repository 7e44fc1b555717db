// A process that uses the web view as a host process uses the plug-in's: it makes a view, lets it go and shuts the
// framework down, which unloads what the framework opened. Then it reports whether the platform's web view library,
// whose script engine keeps a thread of its own running, is still loaded: unloaded, that thread would wake into
// unmapped code and crash the process.
//
//     webview-exit-probe
//
// Exit status: 0 still loaded, 1 unloaded, 2 the library could not be opened at all (nothing to tell).

#include "ZanCustomWebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
} // namespace

int main()
{
    {
        juce::ScopedJuceInitialiser_GUI framework;
        ZanCustomWebBrowser view;
        if (! isMapped (webViewLibrary))
            return unavailable;
    }

    return isMapped (webViewLibrary) && isMapped (scriptEngineLibrary) ? keptLoaded : unloaded;
}
