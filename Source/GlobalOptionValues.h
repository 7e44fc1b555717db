#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <climits>
#include <cstdlib>

/** How the global options file is made and how its texts turn into the processor's settings. */
namespace GlobalOptionValues
{
/** Lowest and highest concert pitch of A4 in Hz; the option "GlobalTuning" n means n + 429 Hz. */
constexpr float lowestTuningHz = 430.0f;
constexpr float highestTuningHz = 450.0f;

/** The whole number at the start of a text, as C's atoi reads it (blanks, sign, digits; none gives 0), but
    saturating instead of overflowing for huge numbers. */
inline int leadingInteger (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const long value = std::strtol (utf8.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int) value;
}

/** Concert pitch in Hz for a "GlobalTuning" text, limited to 430..450. */
inline float tuningHzFromText (const juce::String& text)
{
    const float hz = (float) leadingInteger (text) + 430.0f - 1.0f;
    return juce::jlimit (lowestTuningHz, highestTuningHz, hz);
}

/** The settings of the global options file: "Corvala.globals" directly in the user data folder, XML, saved 3 s
    after the last change, keys compared with case counting. GlobalOptionsFile takes the file's place and its save
    delay from here and does its own locking between instances, so the framework's process lock stays unset. */
inline juce::PropertiesFile::Options fileOptions (const juce::String& userDataFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Corvala";
    options.filenameSuffix = ".globals";
    options.folderName = userDataFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace GlobalOptionValues
