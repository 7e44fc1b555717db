#pragma once

#include <string>

/**
    Runs the plug-in validation battery on the library at `pluginPath`.

    Each step prints one line, "PASS <step>" or "FAIL <step>: <why>", and the run ends with a line
    "N passed, M failed". Every group of steps runs in a child process of its own, so a plug-in that crashes
    or hangs fails that group and the rest still run. Returns the exit status: 0 when every step passed.
*/
int runValidation (const std::string& pluginPath);
