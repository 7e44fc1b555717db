#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** How the XML UI description's attribute values are read, and the safe number conversions the builder uses. */
namespace PluginUIValues
{
/** An integer read as the C library's atoi reads it (blanks, sign, digits, stopping at anything else; 0 without
    digits), saturating at the limits of int instead of overflowing. */
int readInteger (const juce::String& text);

/** A flag: true when the first non-blank character is 1, t, T, y or Y. */
bool readFlag (const juce::String& text);

/** A colour in any form juce::Colour::fromString reads; empty text gives transparent black. */
juce::Colour readColour (const juce::String& text);

/** A decimal number; text that is no finite number gives `fallback`. */
double readNumber (const juce::String& text, double fallback);

/** The whole part of a number, toward zero, held within the int range; 0 for a value that is no number. */
int truncatedInt (double value);

/** The nearest whole number, held within the int range; 0 for a value that is no number. */
int nearestInt (double value);

/** An attribute's text, or `fallback` when absent; attribute names match exactly. */
juce::String attribute (const juce::XmlElement& element, const juce::String& name, const juce::String& fallback = {});

/** True when the element has an attribute of exactly that name. */
bool hasAttribute (const juce::XmlElement& element, const juce::String& name);

/** Text of one character per byte (bytes above 127 read as Latin-1), up to the first zero byte. */
juce::String latin1Text (const char* data, int size);

/** The first child whose tag equals `name`, compared ignoring case or exactly. */
const juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& name, bool ignoreCase);
} // namespace PluginUIValues
