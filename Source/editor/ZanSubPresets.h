#pragma once

#include <juce_core/juce_core.h>

/** Holds the user data folder path (ending with "/") by which the processor and the editor find the
    velocity-curve file. */
class ZanSubPresets
{
public:
    explicit ZanSubPresets (juce::String userDataFolderPath) : folderPath (std::move (userDataFolderPath)) {}

    /** The user data folder path, unchanged. */
    const juce::String& getFolderPath() const noexcept { return folderPath; }

    /** Full path of the velocity-curve file. */
    juce::String getCurveFilePath() const { return folderPath + "VelocityCurves.xml"; }

private:
    juce::String folderPath;
};
