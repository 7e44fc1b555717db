#pragma once

#include "AsyncHttpStringGet.h"
#include "ZanCustomComboBox.h"
#include "ZanNotificationFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/**
    The notification bell: fetches the maker's notification feed once in the background, counts the notifications
    not yet opened on a red badge and lists them in a drop-down menu; picking one opens its link in the web
    browser and remembers it as opened in "notifications.bin" in the user data folder.

    The processor creates it last, with the user data folder path, and owns it; the editor only places and shows
    it. When the server address is empty (see ZanServerAddress) nothing is fetched at all. Everything runs on
    the message thread.
*/
class ZanNotificationSystem : public juce::Component
{
public:
    using NotificationStructure = ZanNotificationFeed::Notification;

    /** Builds the bell and its menu and starts the one fetch of the feed. */
    explicit ZanNotificationSystem (const juce::String& userDataFolderPath);
    ~ZanNotificationSystem() override;

    /** The feed address (empty: no fetch). */
    juce::String serviceUrl;

    /** Called on the message thread with the number of new notifications, only when it is not 0. */
    std::function<void (int)> onNewNotifications;

    /** Opens a picked notification's link; the desktop's browser unless replaced (tests replace it). */
    std::function<bool (const juce::String&)> openLink;

    /** Fetches the feed again; callback receives "OK", "KO" or the fetch's error text. */
    void FetchOnlineDatabase (std::function<void (const juce::String&)> callback);

    /** Reads a feed answer as the fetch hands it over; callback as for FetchOnlineDatabase. */
    void handleFeedAnswer (const juce::String& answer, const std::function<void (const juce::String&)>& callback);

    /** True while the feed's fetch has not yet handed over how it ended. */
    bool isFetchingFeed() const noexcept { return fetch != nullptr && fetch->isTransferring(); }

    /** Rebuilds the menu from the notifications. */
    void FillMenu();

    /** Places the menu over the bell and swings the bell; the editor calls it after placing the bell. */
    void Show();

    /** Acts on the menu's selection as a user's pick does. */
    void itemPicked();

    /** The new notifications, in feed order. */
    const juce::Array<NotificationStructure>& getNotifications() const noexcept { return notifications; }

    /** The notification menu. */
    ZanCustomComboBox& getMenu() noexcept { return *menu; }

    /** Path of the file that remembers which notifications were opened. */
    juce::String getStateFilePath() const { return notificationsFile.getFullPathName(); }

    /** The maker's server (kept for callers that ask the bell): empty means no network. */
    static juce::String getServerUrl();

    /** The product and system names the feed's entries are matched against. */
    static constexpr const char* productCode = "KTX7";
    static constexpr const char* systemName = "Linux";

    /** What the red badge shows for a count of new notifications, and where. */
    struct Badge
    {
        /** The count, or "999+" above 999. */
        juce::String text;
        /** The badge: the right half of the bell's upper half, widened to the left (up to the bell's width) into a
            pill when the text needs more room. */
        juce::Rectangle<float> area;
        /** Bold, half the bell's height less 2; narrowed when the text would not fit even the widest badge. */
        juce::Font font;
        /** The text fits the round badge of one digit: drawn as an ellipse; otherwise as a pill. */
        bool round = true;
    };

    /** The badge of a bell of the given size for a count above 0. */
    static Badge layoutBadge (int count, int width, int height);

    /** The largest count the badge shows in full. */
    static constexpr int largestShownCount = 999;

    void paint (juce::Graphics&) override;

private:
    juce::File notificationsFile;
    juce::Path bellPath;
    std::unique_ptr<ZanCustomComboBox> menu;
    std::unique_ptr<AsyncHttpStringGet> fetch;
    juce::Array<NotificationStructure> notifications;
    float wigglePhase = 0.0f;
    float wiggleStep = 0.0f;
    int menuTextWidth = 0;

    juce::String readStateFile() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanNotificationSystem)
};
