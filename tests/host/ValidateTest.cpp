// corvala-host validate on our plug-in and on an instrument we did not build.

#include "HostTestSupport.h"
#include "PluginParameters.h"
#include "support/DataFileWriter.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>

namespace
{
const std::string thirdPartyInstrument = "/usr/lib/vst/Kars-vst.so";

/** The report of one validation run, read from the tool's output. */
struct Validation
{
    int exitCode = -1;
    std::string output;
    std::map<std::string, std::string> steps; // step name -> "PASS" or "FAIL: why", notes in brackets dropped
    std::map<std::string, std::string> notes; // step name -> note of a passed step
    int passed = -1, failed = -1, passLines = 0, failLines = 0;
};

/** Runs the battery (only the groups whose name holds `only`, when given) with HOME, the user settings folder and
    TMPDIR inside `folder`, so no real settings are read. */
Validation validate (const std::string& plugin, const std::string& folder, const std::string& only = {})
{
    const auto home = folder + "/home";
    std::filesystem::create_directories (home);
    std::filesystem::create_directories (folder + "/tmp");

    Validation v;
    const auto result = runCommand ("HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' TMPDIR='" + folder
                                    + "/tmp' CORVALA_SERVER_URL= '" + hostExe + "' validate '" + plugin + "'"
                                    + (only.empty() ? std::string() : " --only '" + only + "'"));
    v.exitCode = result.exitCode;
    v.output = result.output;

    const std::regex passLine ("^PASS (.+?)(?: \\((.*)\\))?$"), failLine ("^FAIL (.+?): (.*)$"),
        summary ("^(\\d+) passed, (\\d+) failed$");
    std::istringstream lines (result.output);
    std::string line;
    std::smatch m;
    while (std::getline (lines, line))
    {
        if (std::regex_match (line, m, passLine))
        {
            v.steps[m[1]] = "PASS";
            v.notes[m[1]] = m[2];
            ++v.passLines;
        }
        else if (std::regex_match (line, m, failLine))
        {
            v.steps[m[1]] = "FAIL: " + m[2].str();
            ++v.failLines;
        }
        else if (std::regex_match (line, m, summary))
        {
            v.passed = std::stoi (m[1]);
            v.failed = std::stoi (m[2]);
        }
    }
    return v;
}

/** The validator's parameter test: every parameter set to 500 random values from one thread while another renders,
    the setting thread answering the process level as a host's interface thread does, and answering nothing. */
const std::vector<std::string> parameterThreadSafetySteps {
    "500 random values of every parameter from the interface thread while rendering",
    "500 random values of every parameter from a host without process levels while rendering"
};

/** Every step the battery runs on any plug-in, by the name it reports. */
std::vector<std::string> expectedSteps()
{
    std::vector<std::string> names { "load and start", "piano model", "open and close 10 times", "two instances at once",
                                     "state, bank chunk round trip", "state, program chunk round trip",
                                     "programs recalled by the host", "parameter fuzzing, random values",
                                     "parameter fuzzing, out-of-range values", "parameter fuzzing, non-finite values",
                                     "parameter display text", "program switching while rendering",
                                     "parameter changes from a second thread while rendering",
                                     "suspend and resume at a new sample rate", "update display after a program change" };
    for (const char* rate : { "44100", "48000", "96000", "192000" })
    {
        for (const char* block : { "1", "32", "64", "441", "512", "1024", "4096" })
            names.push_back (std::string ("render ") + rate + " Hz, block " + block);
        names.push_back (std::string ("render ") + rate + " Hz, block size changing between calls");
    }
    names.insert (names.end(), parameterThreadSafetySteps.begin(), parameterThreadSafetySteps.end());
    return names;
}

/** The loudest peak the render steps noted, in dBFS. */
double loudestRenderPeak (const Validation& v)
{
    double loudest = -1000.0;
    for (const auto& [step, note] : v.notes)
        if (step.rfind ("render ", 0) == 0 && note.rfind ("peak ", 0) == 0)
            loudest = std::max (loudest, std::stod (note.substr (5)));
    return loudest;
}

/**
    A small instrument for the plug-in's user data folder: without one the battery stops at the missing model.
    Each key starts a decaying tone of `level` (0.5 by default, plainly audible; 0 makes an instrument that plays
    silence).
*/
void installInstrument (const std::string& home, double level = 0.5)
{
    TestData::DataFileDescription description;
    TestData::ZoneDescription zone;
    zone.setFloat (TestData::ZoneOffset::AmpEnvR, 0.2f).setFloat (TestData::ZoneOffset::AmpVelocity, 1.0f);
    description.zones.push_back (zone);

    TestData::SampleDescription tone;
    tone.rootKey = 60;
    const int frames = 44100;
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 44100.0;
        tone.leftFloat.push_back ((float) (level * std::exp (-3.0 * t) * std::sin (2.0 * M_PI * 261.63 * t)));
    }
    description.samples.push_back (tone);

    const auto folder = home + "/.config/Orvanta/Corvala/ZanCorvalaDataFiles2025";
    std::filesystem::create_directories (folder);
    for (const char* name : { "ZanCorvala2025_Type1.bin", "ZanCorvala2025_Type2.bin", "ZanCorvala2025_Type5.bin" })
        ASSERT_EQ (TestData::DataFileWriter::writeFile (folder + "/" + name, description), "");
}

void expectWellFormed (const Validation& v)
{
    EXPECT_EQ (v.passed, v.passLines) << v.output;
    EXPECT_EQ (v.failed, v.failLines) << v.output;
    for (const auto& name : expectedSteps())
        EXPECT_EQ (v.steps.count (name), 1u) << "no line for step \"" << name << "\"\n" << v.output;
}
} // namespace

TEST (Validate, CorvalaPassesTheWholeBattery)
{
    const auto folder = makeScratchFolder ("validate");
    ASSERT_FALSE (folder.empty());
    installInstrument (folder + "/home");

    const auto v = validate (pluginSo, folder);
    expectWellFormed (v);
    EXPECT_EQ (v.failed, 0) << v.output;
    EXPECT_EQ (v.exitCode, 0) << v.output;

    // The render steps played notes through a sounding instrument, not through silence.
    EXPECT_GT (loudestRenderPeak (v), -40.0) << v.output;
    std::filesystem::remove_all (folder);
}

// An instrument that plays the chord and gives back silence fails each render step, saying so: here the plug-in
// with a model whose every sample is silent.
TEST (Validate, AnInstrumentThatStaysSilentFailsTheRenderSteps)
{
    const auto folder = makeScratchFolder ("validate-silent");
    ASSERT_FALSE (folder.empty());
    installInstrument (folder + "/home", 0.0);

    const auto v = validate (pluginSo, folder, "render 44100 Hz");
    EXPECT_NE (v.exitCode, 0) << v.output;
    EXPECT_EQ (v.passed, 2) << "only the load and the model check pass\n" << v.output;
    EXPECT_EQ (v.failed, 8) << v.output;
    for (const char* block : { "block 1", "block 512", "block 4096", "block size changing between calls" })
    {
        const auto step = std::string ("render 44100 Hz, ") + block;
        ASSERT_EQ (v.steps.count (step), 1u) << v.output;
        EXPECT_NE (v.steps.at (step).find ("with the chord (keys 36, 60, 64 and 91) came back silent"), std::string::npos)
            << step << ": " << v.steps.at (step);
    }
    std::filesystem::remove_all (folder);
}

// Without any model installed, the battery stops after the load with one failure that says so and where the
// plug-in looked, instead of a silent render in every step that plays.
TEST (Validate, NoPianoModelInstalledIsOneFailureThatSaysWhereItLooked)
{
    const auto folder = makeScratchFolder ("validate-no-model");
    ASSERT_FALSE (folder.empty());

    const auto v = validate (pluginSo, folder);
    EXPECT_NE (v.exitCode, 0) << v.output;
    EXPECT_EQ (v.failLines, 1) << v.output;
    EXPECT_EQ (v.failed, 1) << v.output;
    EXPECT_EQ (v.passed, 1) << v.output;
    ASSERT_EQ (v.steps.count ("piano model"), 1u) << v.output;
    EXPECT_EQ (v.steps.at ("piano model"), "FAIL: no piano model is installed (looked in " + folder
                                               + "/home/.config/Orvanta/Corvala/ZanCorvalaDataFiles2025/)")
        << v.output;
    EXPECT_EQ (v.output.find ("came back silent"), std::string::npos) << v.output;
    std::filesystem::remove_all (folder);
}

// The strict validator's parameter test alone: a host's interface thread sets every parameter to 500 random values,
// one after another, while its audio thread renders; each value is applied at once, and the whole run ends well
// within the step's bound (a minute, only there to turn a hang into a failure). The home holds the built piano
// models, so every Piano Type change in it costs what a user's does; that they load, a host that sets the type
// before it renders finds.
TEST (Validate, EveryParameterTakes500ValuesFromOneThreadWhileAnotherRenders)
{
    const auto folder = makeScratchFolder ("validate-parameters");
    ASSERT_FALSE (folder.empty());
    const auto home = folder + "/home";
    installPianoModels (home);
    std::filesystem::create_directories (folder + "/tmp");

    const int pianoType = PluginProject::getParameterIndexFromID ("cmb_PianoType");
    ASSERT_GE (pianoType, 0);
    writeMidiFile (folder + "/note.mid", { { 0, { 0x90, 60, 100 } }, { ticksPerSecond / 10, { 0x80, 60, 0 } } });
    const auto loaded = runCommand ("HOME='" + home + "' TMPDIR='" + folder + "/tmp' CORVALA_SERVER_URL= '" + hostExe + "' render '"
                                    + pluginSo + "' --midi '" + folder + "/note.mid' --out '" + folder + "/note.wav'"
                                    + " --tail 0 --model-state --param " + std::to_string (pianoType) + "=1");
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    ASSERT_EQ (parseKeyValues (loaded.output).at ("model-state before render"), "2") << loaded.output;

    const auto v = validate (pluginSo, folder, "parameter thread safety");
    for (const auto& step : parameterThreadSafetySteps)
    {
        ASSERT_EQ (v.steps.count (step), 1u) << v.output;
        EXPECT_EQ (v.steps.at (step), "PASS") << v.output;
        std::cout << step << ": " << (v.notes.count (step) != 0 ? v.notes.at (step) : "") << "\n";
    }
    EXPECT_EQ (v.failed, 0) << v.output;
    EXPECT_EQ (v.exitCode, 0) << v.output;
    std::filesystem::remove_all (folder);
}

// The battery speaks the interface itself: an instrument we did not build runs through it. Without program
// chunks the two state round trips are skipped, and with one program there is no display update to wait for.
TEST (Validate, ThirdPartyInstrumentRunsThroughTheBattery)
{
    CORVALA_REQUIRE_OR_SKIP (std::filesystem::exists (thirdPartyInstrument),
                             "no third-party VST2 instrument installed (dpf-plugins-vst)");

    const auto folder = makeScratchFolder ("validate-thirdparty");
    ASSERT_FALSE (folder.empty());
    const auto v = validate (thirdPartyInstrument, folder);
    expectWellFormed (v);
    EXPECT_EQ (v.failed, 0) << v.output;
    EXPECT_EQ (v.exitCode, 0) << v.output;
    EXPECT_EQ (v.notes.at ("state, bank chunk round trip"), "skipped: the plug-in sets no program chunks flag");
    EXPECT_EQ (v.notes.at ("update display after a program change"), "skipped: the plug-in has one program");
    EXPECT_GT (loudestRenderPeak (v), -40.0) << v.output;
    std::filesystem::remove_all (folder);
}

TEST (Validate, RefusesWhatIsNoPlugin)
{
    const auto folder = makeScratchFolder ("validate-bad");
    ASSERT_FALSE (folder.empty());
    const auto v = validate ("/nonexistent/plugin.so", folder);
    EXPECT_NE (v.exitCode, 0);
    EXPECT_EQ (v.failed, 1) << v.output;
    EXPECT_EQ (v.passed, 0) << v.output;
    EXPECT_NE (v.steps.at ("load and start").find ("cannot load"), std::string::npos) << v.output;
    std::filesystem::remove_all (folder);
}
