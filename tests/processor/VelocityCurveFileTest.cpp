// The user's velocity curves in their file: saved in place or appended, deleted, read back by the curve loader,
// never replaced while unreadable, and every failed write reported.

#include "PluginProcessor.h"
#include "ScratchHome.h"
#include "UserFile.h"
#include "VelocityCurveFile.h"
#include "ZanVelocityCurveEditor.h"

#include <gtest/gtest.h>

namespace
{
juce::Array<juce::Point<int>> curve (int lift)
{
    juce::Array<juce::Point<int>> points;
    for (int k = 0; k < VelocityCurveFile::numPoints; ++k)
        points.add ({ juce::jmin (16 * k, 127), juce::jlimit (0, 127, 16 * k + lift) });
    return points;
}

class CurveFile : public ::testing::Test
{
protected:
    ScratchHome home;
    juce::File folder { home.userDataFolder() };
    VelocityCurveFile curves { juce::File (home.userDataFolder() + "VelocityCurves.xml") };

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
};
} // namespace

TEST_F (CurveFile, SavesInPlaceAppendsDeletesAndTheLoaderReadsIt)
{
    ASSERT_TRUE (curves.saveCurve ("Soft", curve (10)));
    ASSERT_TRUE (curves.saveCurve ("Hard", curve (-10)));
    ASSERT_TRUE (curves.saveCurve ("Soft", curve (20))); // overwritten, keeps its place
    EXPECT_EQ (curves.getCurveNames(), juce::StringArray ({ "Soft", "Hard" }));
    EXPECT_EQ (curves.readCurvePoints ("Soft"), curve (20));

    const auto text = curves.getFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VelocityCurves.xml>\r\n"));
    EXPECT_TRUE (text.contains ("<Parameter Name=\"1\" Value=\"16,36\"/>"));

    // The processor's loader plays the saved curve.
    PluginProjectAudioProcessor processor;
    processor.LoadCurve ("Hard");
    EXPECT_EQ (processor.velocityCurveEditor->curvePoints, curve (-10));
    EXPECT_EQ (processor.velocityCurveEditor->velocityTable[32].load(), 22);

    EXPECT_TRUE (curves.deleteCurve ("Soft"));
    EXPECT_TRUE (curves.deleteCurve ("Never saved"));
    EXPECT_EQ (curves.getCurveNames(), juce::StringArray ({ "Hard" }));
    EXPECT_FALSE (curves.saveCurve ("", curve (0)));
}

TEST_F (CurveFile, NeverReplacesWhatItCannotReadAndReportsFailedWrites)
{
    // A folder in the file's place cannot be read: nothing is saved over it or deleted from it.
    ASSERT_TRUE (curves.getFile().createDirectory());
    ASSERT_TRUE (curves.getFile().getChildFile ("inside").replaceWithText ("x"));
    EXPECT_FALSE (curves.saveCurve ("Soft", curve (10)));
    EXPECT_FALSE (curves.deleteCurve ("Soft"));
    EXPECT_TRUE (curves.getFile().getChildFile ("inside").existsAsFile());
    ASSERT_TRUE (curves.getFile().deleteRecursively());

    // A document of another kind is not changed, and the save says so.
    ASSERT_TRUE (curves.getFile().replaceWithText ("<Other><Preset Name=\"Soft\"/></Other>"));
    EXPECT_FALSE (curves.saveCurve ("Soft", curve (10)));
    EXPECT_EQ (curves.getFile().loadFileAsString(), "<Other><Preset Name=\"Soft\"/></Other>");

    // Text that does not parse is kept aside before a new file starts.
    ASSERT_TRUE (curves.getFile().replaceWithText ("<VelocityCurves.xml><Preset Name=\"Mine\""));
    EXPECT_TRUE (curves.saveCurve ("Soft", curve (10)));
    const auto kept = folder.findChildFiles (juce::File::findFiles, false, "*damaged*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "<VelocityCurves.xml><Preset Name=\"Mine\"");

    // No folder to write in: both report the failure.
    ASSERT_TRUE (folder.moveFileTo (home.root.getChildFile ("moved")));
    EXPECT_FALSE (curves.saveCurve ("Soft", curve (10)));
    EXPECT_FALSE (curves.deleteCurve ("Soft"));
}
