/*
 * Reads the XML UI description's attribute text as integers, flags, colours and numbers, and
 * brings doubles into int range without undefined casts. Attribute and child lookups walk the
 * element in order and return the first exact (or case-blind) match, with a fallback or null when
 * none matches.
 */
#include "PluginUIValues.h"

#include <climits>
#include <cmath>
#include <vector>

namespace PluginUIValues
{
int readInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';

    juce::int64 magnitude = 0;
    while (p.isDigit())
        magnitude = juce::jmin ((juce::int64) INT_MAX + 1, magnitude * 10 + (p.getAndAdvance() - '0'));

    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, negative ? -magnitude : magnitude);
}

bool readFlag (const juce::String& text)
{
    // Blank or empty text gives the string's terminating zero here, so the flag is false.
    const auto c = text.trimStart()[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

juce::Colour readColour (const juce::String& text)
{
    return juce::Colour::fromString (text);
}

double readNumber (const juce::String& text, double fallback)
{
    const auto v = text.getDoubleValue();
    return std::isfinite (v) ? v : fallback;
}

int truncatedInt (double value)
{
    if (! std::isfinite (value))
        return 0;
    // The range checks come before the cast because casting an out-of-range double to int is
    // undefined.
    if (value >= (double) INT_MAX)
        return INT_MAX;
    if (value <= (double) INT_MIN)
        return INT_MIN;
    return (int) value;
}

int nearestInt (double value)
{
    // A non-finite value is passed through unrounded so truncatedInt returns 0 for it.
    return truncatedInt (std::isfinite (value) ? std::round (value) : value);
}

juce::String attribute (const juce::XmlElement& element, const juce::String& name, const juce::String& fallback)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) == name)
            return element.getAttributeValue (i);
    return fallback;
}

bool hasAttribute (const juce::XmlElement& element, const juce::String& name)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) == name)
            return true;
    return false;
}

juce::String latin1Text (const char* data, int size)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve ((size_t) juce::jmax (0, size) + 1);
    // A negative size copies nothing and yields empty text; a zero byte ends the text early.
    for (int i = 0; i < size && data[i] != 0; ++i)
        chars.push_back ((juce::juce_wchar) (unsigned char) data[i]);
    chars.push_back (0);
    // The zero pushed above terminates the UTF-32 buffer the String constructor reads.
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

const juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& name, bool ignoreCase)
{
    // The framework's own child lookup asserts when a name differs only in case, so names are compared here.
    for (auto* child : parent.getChildIterator())
    {
        const auto& tag = child->getTagName();
        if (ignoreCase ? tag.equalsIgnoreCase (name) : tag == name)
            return child;
    }
    return nullptr;
}
} // namespace PluginUIValues
