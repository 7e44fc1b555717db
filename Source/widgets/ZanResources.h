#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small helpers every part of the user interface shares: resource lookup by file name and colours in text. */
namespace ZanResources
{
/** The embedded resource name of a file name: "." becomes "_" and "-" is dropped ("a.b-c.png" -> "a_bc_png"). */
juce::String mangleResourceName (const juce::String& fileName);

/** The bytes of an embedded resource found by its file name (or its mangled name); nullptr and 0 when absent. */
const char* getResource (const juce::String& fileName, int& sizeInBytes);

/** An embedded image found by its file name; an invalid image when absent or undecodable. */
juce::Image getImage (const juce::String& fileName);

/** The bytes of the file at `path` below the folder `base`; empty when the path is empty, names no regular file, or
    leads outside that folder, whether through "..", an absolute path or a link. */
juce::MemoryBlock readFileBelow (const juce::File& base, const juce::String& path);

/** Parses a colour written as "0x" followed by eight hexadecimal digits (alpha, red, green, blue). Text that is
    not of that form gives `fallback`. */
juce::Colour colourFromText (const juce::String& text, juce::Colour fallback = juce::Colours::transparentBlack);

/** The text form of a colour: "0x" followed by eight upper-case hexadecimal digits. */
juce::String colourToText (juce::Colour colour);
} // namespace ZanResources
