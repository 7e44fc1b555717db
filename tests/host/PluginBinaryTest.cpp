// The built plug-in as a file a host loads: what it exports, what it needs to be loaded, and whether it can be
// unloaded and loaded again in one process.

#include "HostTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sstream>

namespace
{
/** The names of the dynamic symbols the plug-in defines, with the unique ones (type 'u') marked "unique:". */
std::set<std::string> exportedSymbols()
{
    const auto nm = runCommand ("nm -D --defined-only '" + pluginSo + "'");
    EXPECT_EQ (nm.exitCode, 0) << nm.output;
    std::set<std::string> names;
    std::istringstream lines (nm.output);
    std::string line;
    while (std::getline (lines, line))
    {
        std::istringstream fields (line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            names.insert (type == "u" ? "unique:" + name : name);
    }
    return names;
}

/** A scratch home holding a playable instrument as piano type 0's data file. */
std::string homeWithInstrument (const std::string& name)
{
    const auto home = makeScratchFolder (name);
    const auto dataFolder = home + ProcessorTest::dataFileFolder;
    std::filesystem::create_directories (dataFolder);
    EXPECT_EQ (TestData::DataFileWriter::writeFile (dataFolder + ProcessorTest::pianoType0File,
                                                    ProcessorTest::makeSineInstrument()), "");
    return home;
}
} // namespace

TEST (PluginBinary, ExportsItsEntryPointsAndNothingElse)
{
    // Nothing of ours or the framework's can clash with another plug-in's classes in the same host, and no
    // unique symbol keeps the library mapped after the host closes it.
    EXPECT_EQ (exportedSymbols(), (std::set<std::string> { "VSTPluginMain", "main" }));
}

TEST (PluginBinary, LoadsAndPlaysWithoutWebKitOrCurl)
{
    // Only the help's web view and the online services use them, and they open them when first needed.
    const auto dynamic = runCommand ("readelf -d '" + pluginSo + "'");
    ASSERT_EQ (dynamic.exitCode, 0) << dynamic.output;
    for (const char* library : { "webkit", "javascriptcore", "gtk", "curl" })
        EXPECT_EQ (dynamic.output.find (library), std::string::npos) << library << " is linked:\n" << dynamic.output;

    // The preloaded library refuses them, and only them.
    void* deny = dlopen (CORVALA_DENY_WEB_LIBRARIES, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (deny, nullptr) << dlerror();
    using Open = void* (*) (const char*, int);
    const auto denyingOpen = (Open) dlsym (deny, "dlopen");
    ASSERT_NE (denyingOpen, nullptr) << "the preloaded library does not export dlopen";
    for (const char* library : { "libcurl.so.4", "libwebkit2gtk-4.0.so", "libgtk-3.so" })
        EXPECT_EQ (denyingOpen (library, RTLD_LAZY), nullptr) << library;
    void* maths = denyingOpen ("libm.so.6", RTLD_NOW);
    EXPECT_NE (maths, nullptr);
    if (maths != nullptr)
        dlclose (maths);
    dlclose (deny);

    const auto home = homeWithInstrument ("no-webkit");
    ASSERT_FALSE (home.empty());
    writeMidiFile (home + "/note.mid", { { 0, { 0x90, 69, 100 } }, { 480, { 0x80, 69, 0 } } });
    const auto render = runCommand (inHome (home) + "LD_PRELOAD='" + std::string (CORVALA_DENY_WEB_LIBRARIES) + "' '"
                                    + hostExe + "' render '" + pluginSo + "' --midi '" + home + "/note.mid' --out '"
                                    + home + "/out.wav' --tail 0.5 --offline");
    ASSERT_EQ (render.exitCode, 0) << render.output;

    int channels = 0, rate = 0;
    float peak = 0.0f;
    for (auto s : readFloatWav (home + "/out.wav", channels, rate))
        peak = std::max (peak, std::abs (s));
    EXPECT_EQ (channels, 2);
    EXPECT_GT (peak, 0.02f) << "the instrument is not heard";
    std::filesystem::remove_all (home);
}

TEST (PluginBinary, UnloadsAndLoadsAgainWithAFreshState)
{
    const auto home = homeWithInstrument ("reload");
    ASSERT_FALSE (home.empty());
    const auto probe = runCommand (inHome (home) + "'" + std::string (CORVALA_RELOAD_PROBE) + "' '" + pluginSo + "'");
    ASSERT_EQ (probe.exitCode, 0) << probe.output;

    const auto values = parseKeyValues (probe.output);
    for (const char* key : { "unloaded-1", "unloaded-2", "defaults-after-reload", "peak-1", "peak-2" })
        ASSERT_EQ (values.count (key), 1u) << key << " missing:\n" << probe.output;
    EXPECT_EQ (values.at ("unloaded-1"), "yes") << "the library stays mapped after the host closes it";
    EXPECT_EQ (values.at ("unloaded-2"), "yes");
    EXPECT_EQ (values.at ("defaults-after-reload"), "yes");
    EXPECT_GT (std::stod (values.at ("peak-1")), 0.02) << probe.output;
    EXPECT_GT (std::stod (values.at ("peak-2")), 0.02) << probe.output;
    std::filesystem::remove_all (home);
}
