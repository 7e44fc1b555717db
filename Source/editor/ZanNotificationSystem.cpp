#include "ZanNotificationSystem.h"

namespace
{
constexpr const char* kDefaultServerUrl = "https://www.orvanta-audio.com/corvala";
}

ZanNotificationSystem::ZanNotificationSystem (const juce::String& userDataFolderPath)
    : stateFilePath (userDataFolderPath + "/" + "notifications.bin")
{
    setSize (32, 32);
}

ZanNotificationSystem::~ZanNotificationSystem() = default;

juce::String ZanNotificationSystem::getServerUrl()
{
    if (const char* fromEnvironment = std::getenv ("CORVALA_SERVER_URL"))
        return juce::String::fromUTF8 (fromEnvironment).trim();

    return kDefaultServerUrl;
}

void ZanNotificationSystem::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::lightgrey);
    g.fillEllipse (getLocalBounds().reduced (6).toFloat());
}
