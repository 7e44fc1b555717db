#pragma once

#include <juce_core/juce_core.h>

/**
    The data-version texts: whether the server's answer names a version at all, and whether it offers an update
    over the local one.
*/
namespace ZanDataVersion
{
/** The longest version text taken as one. */
constexpr int maxLength = 32;

/** True for a plain version: groups of digits separated by single dots ("3", "2025.1"), at most `maxLength`
    characters, optionally ended by one line break ("\n" or "\r\n") as a text file's last line has. Anything
    else (letters, blanks, bytes that were not text, an error page) names no version. */
bool isPlainVersion (const juce::String& text);

/** True when the server's answer offers an update: it is a plain version (an error text such as "Error
    TIMEOUT" is not) and it sorts after the local text compared as text, character by character and without
    trimming (an empty local text is always older). */
bool offersUpdate (const juce::String& local, const juce::String& answer);
} // namespace ZanDataVersion
