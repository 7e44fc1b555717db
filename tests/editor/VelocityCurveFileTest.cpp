/*
 * Checks VelocityCurveFile against a temporary XML file. Every call builds a new VelocityCurveFile
 * on the same path, so each check reads what the previous call left on disk, not state held in an
 * object. The tests cover appending, in-place rewrites and deletion, files whose content is
 * foreign or cut short, and a write that cannot reach its folder.
 */
#include "VelocityCurveFile.h"

#include <gtest/gtest.h>

namespace
{
// Builds nine points with x = 16 * k and y = x + lift, each capped at 127. With lift 9, k = 1
// gives (16, 25), and k = 8 gives 128 and 137, both capped to (127, 127).
juce::Array<juce::Point<int>> straightPoints (int lift)
{
    juce::Array<juce::Point<int>> points;
    for (int k = 0; k < 9; ++k)
        points.add ({ juce::jmin (16 * k, 127), juce::jmin (16 * k + lift, 127) });
    return points;
}

struct CurveFileTest : ::testing::Test
{
    // The temporary file is not created on disk until a save writes it, and it is removed when the
    // fixture ends.
    juce::TemporaryFile scratch { ".xml" };
    juce::File file = scratch.getFile();
};
} // namespace

TEST_F (CurveFileTest, SavesAppendsRewritesInPlaceAndDeletes)
{
    // A file that does not exist yet reads as having no curves rather than failing.
    EXPECT_TRUE (VelocityCurveFile (file).getCurveNames().isEmpty());

    ASSERT_TRUE (VelocityCurveFile (file).saveCurve ("Soft", straightPoints (0)));
    ASSERT_TRUE (VelocityCurveFile (file).saveCurve ("Hard", straightPoints (5)));
    EXPECT_EQ (VelocityCurveFile (file).getCurveNames(), juce::StringArray ({ "Soft", "Hard" }));

    // Rewriting an existing curve keeps its place and replaces its values.
    ASSERT_TRUE (VelocityCurveFile (file).saveCurve ("Soft", straightPoints (9)));
    EXPECT_EQ (VelocityCurveFile (file).getCurveNames(), juce::StringArray ({ "Soft", "Hard" }));

    // Parses the raw file to pin down its layout: a fixed root tag, one child per curve named by a
    // Name attribute, and, under each curve, nine children named by index whose Value holds "x,y".
    auto root = juce::XmlDocument::parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "VelocityCurves.xml");
    auto* soft = root->getChildByAttribute ("Name", "Soft");
    ASSERT_NE (soft, nullptr);
    EXPECT_EQ (soft->getNumChildElements(), 9);
    EXPECT_EQ (soft->getChildByAttribute ("Name", "1")->getStringAttribute ("Value"), "16,25");
    EXPECT_EQ (soft->getChildByAttribute ("Name", "8")->getStringAttribute ("Value"), "127,127");

    // The saved text must use CRLF line endings.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    EXPECT_TRUE (VelocityCurveFile (file).deleteCurve ("Soft"));
    EXPECT_TRUE (VelocityCurveFile (file).deleteCurve ("Soft")); // nothing left to delete is no failure
    EXPECT_EQ (VelocityCurveFile (file).getCurveNames(), juce::StringArray ({ "Hard" }));
}

TEST_F (CurveFileTest, ForeignAndBrokenFilesAreNeverLost)
{
    struct Case { const char* content; bool readable; bool saved; bool keptAside; };
    const Case cases[] = {
        { "<velocitycurves.XML><Preset Name=\"Mine\"/></velocitycurves.XML>", true, true, false }, // root tag case differs
        { "<Programs><Program Name=\"Mine\"/></Programs>", false, false, false },                  // another kind of file
        { "<VelocityCurves.xml><Preset Name=\"Mine\"", false, true, true },                       // cut short
    };

    for (const auto& c : cases)
    {
        // Removes the copy kept aside by an earlier case, so the check below sees only what this
        // case produced.
        file.getSiblingFile (file.getFileName() + ".damaged").deleteFile();
        ASSERT_TRUE (file.replaceWithText (c.content));
        EXPECT_EQ (VelocityCurveFile (file).getCurveNames().contains ("Mine"), c.readable) << c.content;

        // A readable file and a cut-short file both accept the save. The file of another kind
        // refuses it and stays byte for byte as it was.
        EXPECT_EQ (VelocityCurveFile (file).saveCurve ("New", straightPoints (0)), c.saved) << c.content;
        if (! c.saved)
        {
            EXPECT_EQ (file.loadFileAsString(), juce::String (c.content));
        }
        else
        {
            // Only the readable file keeps "Mine": the cut-short one is replaced by a file holding
            // just the new curve, and its old text survives in the .damaged copy.
            const auto expected = c.readable ? juce::StringArray ({ "Mine", "New" }) : juce::StringArray ({ "New" });
            EXPECT_EQ (VelocityCurveFile (file).getCurveNames(), expected);
        }

        const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
        EXPECT_EQ (aside.existsAsFile(), c.keptAside) << c.content;
        if (c.keptAside)
        {
            EXPECT_EQ (aside.loadFileAsString(), juce::String (c.content));
        }
    }
}

TEST_F (CurveFileTest, AFailedWriteReportsFailure)
{
    // A plain file takes the place of the folder, so the curve file inside it cannot be written
    // and saveCurve must return false.
    const auto folder = file.getSiblingFile ("curve-file-folder-that-is-a-file");
    ASSERT_TRUE (folder.replaceWithText ("x"));
    EXPECT_FALSE (VelocityCurveFile (folder.getChildFile ("VelocityCurves.xml")).saveCurve ("A", straightPoints (0)));
    // This sibling lies outside the temporary file, so it is removed here by hand.
    folder.deleteFile();
}
