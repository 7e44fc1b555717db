// The global options file and the velocity curves it names.

#include "PluginProcessor.h"
#include "GlobalOptionsFile.h"
#include "ScratchHome.h"
#include "ZanVelocityCurveEditor.h"

#include <gtest/gtest.h>

namespace
{
class GlobalOptions : public ::testing::Test
{
protected:
    ScratchHome home;
    std::unique_ptr<PluginProjectAudioProcessor> processor = std::make_unique<PluginProjectAudioProcessor>();

    ZanVelocityCurveEditor& curve() { return *processor->velocityCurveEditor; }
    int table (int i) { return curve().velocityTable[i].load(); }

    void expectTableIsSane()
    {
        EXPECT_EQ (table (0), 0);
        for (int i = 1; i < ZanVelocityCurveEditor::tableSize; ++i)
            ASSERT_TRUE (table (i) >= 1 && table (i) <= 127) << i << " -> " << table (i);
    }

    void writeCurveFile (const juce::String& text) { ASSERT_TRUE (home.userDataFile ("VelocityCurves.xml").replaceWithText (text)); }

    static juce::String curveFileWith (const juce::String& name, const juce::StringArray& points)
    {
        juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VelocityCurves.xml>\r\n  <Preset Name=\"" + name + "\">\r\n";
        for (int k = 0; k < points.size(); ++k)
            text << "    <Parameter Name=\"" << k << "\" Value=\"" << points[k] << "\"/>\r\n";
        return text + "  </Preset>\r\n</VelocityCurves.xml>\r\n";
    }
};
} // namespace

TEST_F (GlobalOptions, OptionTextsTurnIntoSettings)
{
    struct Tuning { const char* text; float hz; };
    for (auto t : { Tuning { "11", 440.0f }, Tuning { "1", 430.0f }, Tuning { "21", 450.0f }, Tuning { "0", 430.0f },
                    Tuning { "-5", 430.0f }, Tuning { "abc", 430.0f }, Tuning { "30", 450.0f },
                    Tuning { "11.9", 440.0f }, Tuning { "99999999999999999999", 450.0f } })
    {
        processor->SetGlobalOption ("GlobalTuning", t.text);
        EXPECT_EQ (processor->tuningHz.load(), t.hz) << t.text;
    }

    for (auto* off : { "0", "true", "1.0", "", " 1" })
    {
        processor->SetGlobalOption ("ReceiveMidiPC", "1");
        EXPECT_TRUE (processor->receiveProgramChange.load());
        processor->SetGlobalOption ("ReceiveMidiPC", off);
        EXPECT_FALSE (processor->receiveProgramChange.load()) << "'" << off << "'";
        processor->SetGlobalOption ("ReceiveMidiCC", off);
        EXPECT_FALSE (processor->receiveControlChange.load()) << "'" << off << "'";
    }

    processor->SetGlobalOption ("MidiChannel", "5x");
    EXPECT_EQ (processor->midiChannel.load(), 5);
    processor->SetGlobalOption ("MidiChannel", "abc");
    EXPECT_EQ (processor->midiChannel.load(), 0);

    processor->SetGlobalOption ("DownloadAlert", "");
    EXPECT_EQ (processor->GetGlobalOption ("DownloadAlert", "fallback"), "fallback");
    processor->SetGlobalOption ("", "ignored");
    EXPECT_FALSE (processor->globalOptions->containsKey (""));
}

TEST_F (GlobalOptions, ChangesSurviveTheNextInstance)
{
    processor->SetGlobalOption ("GlobalTuning", "1");
    processor->SetGlobalOption ("MidiChannel", "3");
    processor->SetGlobalOption ("ReceiveMidiCC", "0");
    processor->LoadCurve ("Slow keyboard 2");
    processor.reset(); // well within the 3 s save delay: the destructor writes the pending change

    const auto stored = juce::XmlDocument::parse (home.userDataFile ("Corvala.globals"));
    ASSERT_NE (stored, nullptr);

    PluginProjectAudioProcessor next;
    EXPECT_EQ (next.tuningHz.load(), 430.0f);
    EXPECT_EQ (next.midiChannel.load(), 3);
    EXPECT_FALSE (next.receiveControlChange.load());
    EXPECT_TRUE (next.receiveProgramChange.load());
    EXPECT_EQ (next.velocityCurveEditor->velocityTable[16].load(), 26);
}

TEST_F (GlobalOptions, BuiltInCurves)
{
    processor->LoadCurve ("Fast keyboard 1");
    EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", ""), "Fast keyboard 1");
    const int expectedY[] = { 0, 9, 22, 37, 53, 71, 89, 108, 127 };
    ASSERT_EQ (curve().curvePoints.size(), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (curve().curvePoints[k], juce::Point<int> (juce::jmin (16 * k, 127), expectedY[k]));
    EXPECT_EQ (table (16), 9);
    EXPECT_EQ (table (127), 127);
    EXPECT_EQ (table (1), 1);
    expectTableIsSane();

    processor->LoadCurve ("Linear");
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (table (i), i);
}

TEST_F (GlobalOptions, UserCurvesAndMissingOnes)
{
    writeCurveFile (curveFileWith ("Soft", { "0,0", "16,30", "32,50", "48,64", "64,78", "80,90", "96,102", "112,114", "127,127" }));
    processor->LoadCurve ("Soft");
    EXPECT_EQ (curve().curvePoints[1], juce::Point<int> (16, 30));
    EXPECT_EQ (table (16), 30);
    EXPECT_EQ (table (64), 78);

    // A name in other letters is no built-in curve; neither this nor a missing file, curve or root is an error.
    struct Case { const char* what; const char* name; juce::String file; };
    const Case cases[] = {
        { "wrong case", "linear", curveFileWith ("Soft", { "0,0", "127,127" }) },
        { "unknown curve", "Hard", curveFileWith ("Soft", { "0,0", "127,127" }) },
        { "wrong root", "Soft", curveFileWith ("Soft", { "0,0", "127,127" }).replace ("VelocityCurves.xml>", "Curves>") },
        { "not XML", "Soft", "<VelocityCurves.xml><Preset Name=\"Soft\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor->LoadCurve ("Linear");
        writeCurveFile (c.file);
        processor->LoadCurve (c.name);
        EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", ""), c.name);
        ASSERT_EQ (curve().curvePoints.size(), 9);
        for (auto p : curve().curvePoints)
            EXPECT_EQ (p, juce::Point<int>());
        expectTableIsSane();
    }

    home.userDataFile ("VelocityCurves.xml").deleteFile();
    processor->LoadCurve ("Soft");
    expectTableIsSane();
}

TEST_F (GlobalOptions, HostilePointsStayInsideTheTable)
{
    const juce::StringArray hostile[] = {
        { "-50,900", "300,-7", "99999999999999999999,5", "5,99999999999999999999", "64,64", "64,10", "64,120", "abc", "7" },
        { "127,127", "0,0", "127,1", "0,127", "200,200", "200,0", "-1,-1", "1,1", "1,127" },
        { "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0", "0,0" },
    };

    for (const auto& points : hostile)
    {
        SCOPED_TRACE (points.joinIntoString (" ").toStdString());
        writeCurveFile (curveFileWith ("Evil", points));
        processor->LoadCurve ("Evil");
        ASSERT_EQ (curve().curvePoints.size(), 9);
        expectTableIsSane();
    }
}
