/*
 * Tests ZanFontFaces. chooseStyle picks a style name from a family's list for a bold and italic
 * request and reports whether the chosen face still has to be slanted. resolveFamily falls back to
 * an installed family, makeFont builds the fonts, and makeSlanted wraps a typeface with sheared
 * outlines. The helpers here measure real glyph outlines, so bold and italic are checked against
 * the drawn shapes as well as the font flags.
 */
#include "ZanFontFaces.h"

#include <gtest/gtest.h>

namespace
{
// The outline of one character in a font's typeface (in units of the font's height, baseline at 0).
juce::Path outlineOf (const juce::Font& font, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    auto typeface = font.getTypefacePtr();
    // Only the first glyph is used. If the typeface yields no glyph, the path stays empty.
    typeface->getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    juce::Path path;
    if (! glyphs.isEmpty())
        typeface->getOutlineForGlyph (glyphs[0], path);
    return path;
}

// Width over height of the outline of "l", an upright stroke: small when upright, larger when it leans.
float leanOf (const juce::Font& font)
{
    const auto bounds = outlineOf (font, 'l').getBounds();
    // An outline 0.1 wide and 0.7 tall gives about 0.14; a sheared stroke keeps its height but
    // widens, which raises the ratio.
    return bounds.getWidth() / bounds.getHeight();
}
} // namespace

TEST (ZanFontFaces, StylesAreMatchedByTheirWordsAndAMissingItalicIsSlanted)
{
    const juce::StringArray dejaVuCore { "Book", "Bold" };
    const juce::StringArray dejaVuFull { "Book", "Condensed", "ExtraLight", "Bold", "Condensed Bold", "Oblique",
                                         "Condensed Oblique", "Bold Oblique", "Condensed Bold Oblique" };
    const juce::StringArray italicNamed { "Regular", "Bold", "Italic", "Bold Italic" };
    const juce::StringArray regularOnly { "Regular" };
    const juce::StringArray boldFirst { "Condensed Bold", "Bold" };

    struct Case { const char* family; const juce::StringArray& styles; bool bold, italic; const char* style; bool slanted; };
    // Italic is met by an Oblique or Italic style without slanting. A family with no such style
    // keeps its upright match, and slanted is then true. "Book" stands for the regular weight, and
    // ExtraLight is never chosen. A bold request on a Regular-only list falls back to Regular
    // unslanted. "Bold" wins over "Condensed Bold" even when the latter comes first.
    const Case cases[] = {
        { "core", dejaVuCore, false, false, "Book", false },
        { "core", dejaVuCore, true, false, "Bold", false },
        { "core", dejaVuCore, false, true, "Book", true },
        { "core", dejaVuCore, true, true, "Bold", true },
        { "full", dejaVuFull, false, false, "Book", false },
        { "full", dejaVuFull, true, false, "Bold", false },
        { "full", dejaVuFull, false, true, "Oblique", false },
        { "full", dejaVuFull, true, true, "Bold Oblique", false },
        { "italic", italicNamed, false, true, "Italic", false },
        { "italic", italicNamed, true, true, "Bold Italic", false },
        { "regular", regularOnly, true, false, "Regular", false },
        { "regular", regularOnly, true, true, "Regular", true },
        { "bold first", boldFirst, true, false, "Bold", false },
    };

    for (const auto& c : cases)
    {
        const auto choice = ZanFontFaces::chooseStyle (c.styles, c.bold, c.italic);
        EXPECT_EQ (choice.style, juce::String (c.style)) << c.family << " bold " << c.bold << " italic " << c.italic;
        EXPECT_EQ (choice.slanted, c.slanted) << c.family << " bold " << c.bold << " italic " << c.italic;
    }

    // An empty style list gives an empty style name rather than a made-up one.
    EXPECT_TRUE (ZanFontFaces::chooseStyle ({}, true, true).style.isEmpty());
}

TEST (ZanFontFaces, AFamilyTheSystemLacksGivesWayToTheDefaultSansSerif)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    const auto sans = ZanFontFaces::resolveFamily ("No Such Family Anywhere");
    EXPECT_TRUE (installed.contains (sans)) << sans;
    // An installed family comes back unchanged; otherwise the same fallback as for an unknown name
    // is expected.
    EXPECT_EQ (ZanFontFaces::resolveFamily ("Verdana"), installed.contains ("Verdana") ? juce::String ("Verdana") : sans);
    // Resolving the fallback again returns it unchanged.
    EXPECT_EQ (ZanFontFaces::resolveFamily (sans), sans);

    const auto mono = ZanFontFaces::resolveFamily (juce::Font::getDefaultMonospacedFontName());
    EXPECT_TRUE (installed.contains (mono)) << mono;
}

// Whatever faces the system has, bold text is drawn in a bold face and italic text leans.
TEST (ZanFontFaces, BoldAndItalicShowInTheFacesMade)
{
    ZanFontFaces faces;
    const auto regular = faces.makeFont ("Verdana", 18.0f, juce::Font::plain);
    const auto bold = faces.makeFont ("Verdana", 18.0f, juce::Font::bold);
    const auto italic = faces.makeFont ("Verdana", 18.0f, juce::Font::italic);
    // Underline passes through unchanged, and the requested height is kept.
    const auto both = faces.makeFont ("Verdana", 24.0f, juce::Font::bold | juce::Font::italic | juce::Font::underlined);

    EXPECT_FALSE (regular.isBold() || regular.isItalic() || regular.isUnderlined());
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    EXPECT_TRUE (italic.isItalic());
    EXPECT_FALSE (italic.isBold());
    EXPECT_TRUE (both.isBold() && both.isItalic() && both.isUnderlined());
    EXPECT_FLOAT_EQ (both.getHeight(), 24.0f);

    // Bold strokes are wider; a leaning stroke covers more width than an upright one.
    EXPECT_GT (outlineOf (bold, 'l').getBounds().getWidth(), outlineOf (regular, 'l').getBounds().getWidth());
    // Requires a clear lean of more than 0.1 in width over height, whichever faces the system
    // supplies.
    EXPECT_GT (leanOf (italic), leanOf (regular) + 0.1f);
    EXPECT_GT (leanOf (both), leanOf (bold) + 0.1f);
}

TEST (ZanFontFaces, ASlantedFaceShearsEachOutlineAndKeepsTheMetrics)
{
    const juce::Font uprightFont (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    const auto upright = uprightFont.getTypefacePtr();
    // The wrapper keeps the family name, appends " Oblique" to the style and leaves ascent and
    // string widths alone. Only the outlines change.
    const auto slanted = ZanFontFaces::makeSlanted (upright);
    ASSERT_NE (slanted, nullptr);
    EXPECT_EQ (slanted->getName(), upright->getName());
    EXPECT_EQ (slanted->getStyle(), upright->getStyle() + " Oblique");
    EXPECT_FLOAT_EQ (slanted->getAscent(), upright->getAscent());
    EXPECT_FLOAT_EQ (slanted->getStringWidth ("Bass and treble"), upright->getStringWidth ("Bass and treble"));

    const juce::Font slantedFont (slanted);
    const auto straight = outlineOf (uprightFont, 'H');
    auto sheared = straight;
    // Shear moves each point by −slant × y. Glyph tops lie at negative y above the baseline, so
    // for a positive slant they move right.
    sheared.applyTransform (juce::AffineTransform::shear (-ZanFontFaces::slant, 0.0f));
    // Bounds must match exactly, which shows the slanted face applies this shear and nothing else.
    EXPECT_EQ (outlineOf (slantedFont, 'H').getBounds(), sheared.getBounds());
    EXPECT_GT (outlineOf (slantedFont, 'H').getBounds().getWidth(), straight.getBounds().getWidth());
}
