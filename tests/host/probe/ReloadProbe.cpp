// A host process that loads a plug-in, plays it, closes it and unloads its library, twice over, as a host does
// when a musician removes a plug-in and inserts it again. Prints "key: value" lines for the host tests:
// whether each unload really left the process, whether the second load starts from the defaults, and how loud
// each load played.

#include "VstPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so\n", argv[0]);
        return 2;
    }

    const std::string path = argv[1];
    float defaultValue = 0.0f;
    // Play as an offline bounce does: the plug-in then waits for its model to load before the first block,
    // where a real-time host would hear silence until the loader thread is done.
    VstPlugin::processLevel = 4;

    for (int round = 1; round <= 2; ++round)
    {
        VstPlugin plugin;
        std::string error;
        if (! plugin.load (path, error))
        {
            std::printf ("load-%d: %s\n", round, error.c_str());
            return 1;
        }

        plugin.start (44100.0, 512);
        const float value = plugin.effect->getParameter (plugin.effect, 0);
        if (round == 1)
        {
            // Changed here, so that a second load that kept anything of the first would show it.
            defaultValue = value;
            plugin.effect->setParameter (plugin.effect, 0, value < 0.5f ? 0.9f : 0.1f);
        }
        else
        {
            std::printf ("defaults-after-reload: %s\n", value == defaultValue ? "yes" : "no");
        }

        std::printf ("peak-%d: %g\n", round, (double) plugin.peakOfANote (69, 44100 / 512, 512));
        plugin.close();
        dlclose (plugin.library);
        plugin.library = nullptr;

        void* still = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        std::printf ("unloaded-%d: %s\n", round, still == nullptr ? "yes" : "no");
        if (still != nullptr)
            dlclose (still);
        std::fflush (stdout);
    }
    return 0;
}
