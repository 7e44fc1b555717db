#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    The notification bell. It fetches nothing yet: it knows the file that will remember which notifications were
    opened and the server address a feed would come from, paints the bell, and never calls `onNewNotifications`.

    The processor creates it last, with the user data folder path, and owns it; the editor only places and shows
    it.
*/
class ZanNotificationSystem : public juce::Component
{
public:
    explicit ZanNotificationSystem (const juce::String& userDataFolderPath);
    ~ZanNotificationSystem() override;

    /** Called on the message thread with the number of new notifications, only when it is not 0. */
    std::function<void (int)> onNewNotifications;

    /** Path of the file that remembers which notifications were opened. */
    const juce::String& getStateFilePath() const noexcept { return stateFilePath; }

    /** The maker's server: the compiled-in address unless CORVALA_SERVER_URL is set; empty means no network. */
    static juce::String getServerUrl();

    void paint (juce::Graphics&) override;

private:
    juce::String stateFilePath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanNotificationSystem)
};
