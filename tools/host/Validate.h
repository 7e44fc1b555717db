#pragma once

#include <string>

/**
    Runs the plug-in validation battery on the library at `pluginPath`.

    Each step prints one line, "PASS <step>" or "FAIL <step>: <why>", and the run ends with a line
    "N passed, M failed". Every group of steps runs in a child process of its own, so a plug-in that crashes
    or hangs fails that group and the rest still run. With a `groupFilter`, only the groups whose name holds it
    run, after the load check (the library loads and starts, and, for a plug-in that names a model folder, a piano
    model is installed). Returns the exit status: 0 when every step that ran passed.
*/
int runValidation (const std::string& pluginPath, const std::string& groupFilter = {});
