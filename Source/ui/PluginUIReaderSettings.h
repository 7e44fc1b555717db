#pragma once

#include "PluginUIValues.h"

/** The settings of one control type as its settings element gives them: an absent attribute gives the type's
    default, a present one is read by its kind. */
class PluginUIReaderSettings
{
public:
    /** Reads the attributes of `element`. */
    explicit PluginUIReaderSettings (const juce::XmlElement& settingsElement) : element (settingsElement) {}

    /** True when the attribute is there, empty or not. */
    bool has (const juce::String& name) const { return PluginUIValues::hasAttribute (element, name); }

    /** Text, unchanged. */
    juce::String text (const juce::String& name, const juce::String& fallback = {}) const
    {
        return PluginUIValues::attribute (element, name, fallback);
    }

    /** An integer, read as atoi reads it. */
    int integer (const juce::String& name, int fallback) const
    {
        return has (name) ? PluginUIValues::readInteger (text (name)) : fallback;
    }

    /** A decimal number; one that is no finite number gives the default. */
    double number (const juce::String& name, double fallback) const
    {
        return has (name) ? PluginUIValues::readNumber (text (name), fallback) : fallback;
    }

    /** A flag. */
    bool flag (const juce::String& name, bool fallback) const
    {
        return has (name) ? PluginUIValues::readFlag (text (name)) : fallback;
    }

    /** A colour; the default is given as text, as the description would write it. */
    juce::Colour colour (const juce::String& name, const juce::String& fallback) const
    {
        return PluginUIValues::readColour (text (name, fallback));
    }

    /** The element's children named exactly `name`, in order. */
    juce::Array<const juce::XmlElement*> children (const juce::String& name) const
    {
        juce::Array<const juce::XmlElement*> result;
        for (auto* child : element.getChildIterator())
            if (child->getTagName() == name)
                result.add (child);
        return result;
    }

private:
    const juce::XmlElement& element;
};
