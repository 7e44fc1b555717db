#pragma once

#include <juce_graphics/juce_graphics.h>
#include <map>

/**
    Makes fonts from a family name and style bits with faces this system really has.

    The framework shows a family it cannot find in its fallback face, always upright and regular, and looks italic
    faces up by the style name "Italic" only, while many families name theirs "Oblique"; bold and italic text then
    looks like regular text. Here a family that is not installed gives way to the default sans-serif family, the
    style is matched against the family's own style names, and a family with no italic face at all (the core
    DejaVu set has none) has its upright face slanted.

    The faces made are kept by the object (a slanted one lives as long as a font that uses it), so that repeated
    runs share them; message thread only.
*/
class ZanFontFaces
{
public:
    /** Which of a family's faces shows a style. */
    struct StyleChoice
    {
        /** The family's style name; empty when the family has no faces. */
        juce::String style;
        /** The face is upright and is to be slanted, as the family has no italic face. */
        bool slanted = false;
    };

    /** Slant of a synthesised italic: horizontal shift per unit of height, about 11 degrees. */
    static constexpr float slant = 0.2f;

    /** Chooses among a family's style names the one for the wanted weight and posture: "Italic" and "Oblique"
        both count as italic, and of equal matches the one with fewest other words (width, other weights) wins. A
        family without the wanted posture gives its upright face of that weight, to be slanted; one without the
        wanted weight gives its nearest face. */
    static StyleChoice chooseStyle (const juce::StringArray& familyStyles, bool bold, bool italic);

    /** The installed family that shows a name: the name itself when installed; the family a placeholder of the
        framework (the default sans-serif or monospaced name) stands for; else the default sans-serif family. */
    static juce::String resolveFamily (const juce::String& familyName);

    /** An upright typeface drawn slanted by `slant`, with the same metrics, glyphs and advances; its style name is
        the upright one's followed by " Oblique". */
    static juce::Typeface::Ptr makeSlanted (juce::Typeface::Ptr upright);

    /** A font of `familyName` (see resolveFamily) at `height`, whose bold, italic and underline bits (as
        juce::Font's style flags) show in its face. */
    juce::Font makeFont (const juce::String& familyName, float height, int styleFlags);

private:
    /** The fonts made so far, by family name and bold and italic bits. */
    std::map<juce::String, juce::Font> faces;
};
