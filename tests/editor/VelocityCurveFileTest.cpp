#include "VelocityCurveFile.h"

#include <gtest/gtest.h>

namespace
{
juce::Array<juce::Point<int>> straightPoints (int lift)
{
    juce::Array<juce::Point<int>> points;
    for (int k = 0; k < 9; ++k)
        points.add ({ juce::jmin (16 * k, 127), juce::jmin (16 * k + lift, 127) });
    return points;
}

struct CurveFileTest : ::testing::Test
{
    juce::TemporaryFile scratch { ".xml" };
    juce::File file = scratch.getFile();
};
} // namespace

TEST_F (CurveFileTest, SavesAppendsRewritesInPlaceAndDeletes)
{
    EXPECT_TRUE (VelocityCurveFile::readCurveNames (file).isEmpty());

    ASSERT_TRUE (VelocityCurveFile::saveCurve (file, "Soft", straightPoints (0)));
    ASSERT_TRUE (VelocityCurveFile::saveCurve (file, "Hard", straightPoints (5)));
    EXPECT_EQ (VelocityCurveFile::readCurveNames (file), juce::StringArray ({ "Soft", "Hard" }));

    // Rewriting an existing curve keeps its place and replaces its values.
    ASSERT_TRUE (VelocityCurveFile::saveCurve (file, "Soft", straightPoints (9)));
    EXPECT_EQ (VelocityCurveFile::readCurveNames (file), juce::StringArray ({ "Soft", "Hard" }));

    auto root = juce::XmlDocument::parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "VelocityCurves.xml");
    auto* soft = root->getChildByAttribute ("Name", "Soft");
    ASSERT_NE (soft, nullptr);
    EXPECT_EQ (soft->getNumChildElements(), 9);
    EXPECT_EQ (soft->getChildByAttribute ("Name", "1")->getStringAttribute ("Value"), "16,25");
    EXPECT_EQ (soft->getChildByAttribute ("Name", "8")->getStringAttribute ("Value"), "127,127");

    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    EXPECT_TRUE (VelocityCurveFile::deleteCurve (file, "Soft"));
    EXPECT_FALSE (VelocityCurveFile::deleteCurve (file, "Soft"));
    EXPECT_EQ (VelocityCurveFile::readCurveNames (file), juce::StringArray ({ "Hard" }));
}

TEST_F (CurveFileTest, ForeignAndBrokenFilesAreNeverOverwritten)
{
    struct Case { const char* content; bool readable; };
    const Case cases[] = {
        { "<velocitycurves.XML><Preset Name=\"Mine\"/></velocitycurves.XML>", true }, // case of the root tag differs
        { "<Programs><Program Name=\"Mine\"/></Programs>", false },
        { "<VelocityCurves.xml><Preset Name=\"Mine\"", false }, // cut short
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.content));
        EXPECT_EQ (VelocityCurveFile::readCurveNames (file).contains ("Mine"), c.readable) << c.content;

        const bool saved = VelocityCurveFile::saveCurve (file, "New", straightPoints (0));
        EXPECT_EQ (saved, c.readable) << c.content;
        if (! c.readable)
            EXPECT_EQ (file.loadFileAsString(), juce::String (c.content));
        else
            EXPECT_EQ (VelocityCurveFile::readCurveNames (file), juce::StringArray ({ "Mine", "New" }));
    }
}

TEST_F (CurveFileTest, AFailedWriteReportsFailure)
{
    const auto folder = file.getSiblingFile ("curve-file-folder-that-is-a-file");
    ASSERT_TRUE (folder.replaceWithText ("x"));
    EXPECT_FALSE (VelocityCurveFile::saveCurve (folder.getChildFile ("VelocityCurves.xml"), "A", straightPoints (0)));
    folder.deleteFile();
}
