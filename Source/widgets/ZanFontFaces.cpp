#include "ZanFontFaces.h"

namespace
{
/** An upright face drawn slanted: the same metrics and glyphs, each outline sheared to the right as it rises. */
class SlantedTypeface final : public juce::Typeface
{
public:
    SlantedTypeface (juce::Typeface::Ptr uprightFace, const juce::String& styleName)
        : juce::Typeface (uprightFace->getName(), styleName), upright (std::move (uprightFace))
    {
    }

    float getAscent() const override { return upright->getAscent(); }
    float getDescent() const override { return upright->getDescent(); }
    float getHeightToPointsFactor() const override { return upright->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override { return upright->getStringWidth (text); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        upright->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if (! upright->getOutlineForGlyph (glyphNumber, path))
            return false;

        // Outlines rise toward negative y from the baseline at 0: a rising point moves right.
        path.applyTransform (juce::AffineTransform::shear (-ZanFontFaces::slant, 0.0f));
        return true;
    }

private:
    juce::Typeface::Ptr upright;
};

bool isBoldWord (const juce::String& word) { return word.equalsIgnoreCase ("Bold"); }
bool isItalicWord (const juce::String& word) { return word.equalsIgnoreCase ("Italic") || word.equalsIgnoreCase ("Oblique"); }

bool isPlainWord (const juce::String& word)
{
    for (const auto* plain : { "Regular", "Book", "Roman", "Normal", "Plain" })
        if (word.equalsIgnoreCase (plain))
            return true;
    return false;
}

/** How far a style name is from the plain face of its weight and posture: the number of its words that are neither
    bold, italic nor plain (a width, another weight), or -1 when its weight or posture differ from those wanted. */
int distanceOf (const juce::String& style, bool bold, bool italic)
{
    const auto words = juce::StringArray::fromTokens (style, " -", {});
    bool styleIsBold = false, styleIsItalic = false;
    int otherWords = 0;
    for (const auto& word : words)
    {
        if (isBoldWord (word))
            styleIsBold = true;
        else if (isItalicWord (word))
            styleIsItalic = true;
        else if (word.isNotEmpty() && ! isPlainWord (word))
            ++otherWords;
    }
    return styleIsBold == bold && styleIsItalic == italic ? otherWords : -1;
}

/** The index of the style nearest the plain face of a weight and posture (the first of equals), or -1. */
int nearestStyle (const juce::StringArray& styles, bool bold, bool italic)
{
    int best = -1, bestDistance = 0;
    for (int i = 0; i < styles.size(); ++i)
    {
        const int distance = distanceOf (styles[i], bold, italic);
        if (distance >= 0 && (best < 0 || distance < bestDistance))
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

/** The name of the typeface the framework shows for a family name. */
juce::String typefaceNameShownFor (const juce::String& familyName)
{
    const juce::Font font (familyName, 12.0f, juce::Font::plain);
    const auto typeface = font.getTypefacePtr();
    return typeface != nullptr ? typeface->getName() : juce::String();
}
} // namespace

ZanFontFaces::StyleChoice ZanFontFaces::chooseStyle (const juce::StringArray& familyStyles, bool bold, bool italic)
{
    // The wanted face; then, losing the posture (made up by a slant) before the weight, the nearest one.
    struct Wish { bool bold, italic, slanted; };
    for (const auto wish : { Wish { bold, italic, false }, Wish { bold, false, italic }, Wish { false, italic, false },
                             Wish { false, false, italic } })
        if (const int index = nearestStyle (familyStyles, wish.bold, wish.italic); index >= 0)
            return { familyStyles[index], wish.slanted };

    return { familyStyles[0], false };
}

juce::String ZanFontFaces::resolveFamily (const juce::String& familyName)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    if (installed.contains (familyName))
        return familyName;

    for (const auto& placeholder : { juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultSerifFontName(),
                                     juce::Font::getDefaultMonospacedFontName() })
        if (familyName == placeholder)
            if (const auto standsFor = typefaceNameShownFor (placeholder); installed.contains (standsFor))
                return standsFor;

    const auto sans = typefaceNameShownFor (juce::Font::getDefaultSansSerifFontName());
    return sans.isNotEmpty() ? sans : familyName;
}

juce::Typeface::Ptr ZanFontFaces::makeSlanted (juce::Typeface::Ptr upright)
{
    if (upright == nullptr)
        return nullptr;
    const auto style = upright->getStyle() + " Oblique";
    return new SlantedTypeface (std::move (upright), style);
}

juce::Font ZanFontFaces::makeFont (const juce::String& familyName, float height, int styleFlags)
{
    const bool bold = (styleFlags & juce::Font::bold) != 0;
    const bool italic = (styleFlags & juce::Font::italic) != 0;
    const auto key = familyName + "/" + juce::String (styleFlags & (juce::Font::bold | juce::Font::italic));

    auto face = faces.find (key);
    if (face == faces.end())
    {
        const auto family = resolveFamily (familyName);
        const auto choice = chooseStyle (juce::Font::findAllTypefaceStyles (family), bold, italic);
        juce::Font font (family, choice.style, height);
        if (choice.slanted)
            if (auto upright = font.getTypefacePtr())
                font = juce::Font (makeSlanted (upright));
        face = faces.emplace (key, font).first;
    }

    auto font = face->second.withHeight (height);
    font.setUnderline ((styleFlags & juce::Font::underlined) != 0);
    return font;
}
