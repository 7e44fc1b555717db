// libFuzzer target: the notification feed and the opened-list file as they arrive from the network and the disk.
// The input's first line is the opened-list text, the rest the feed answer.

#include "ZanNotificationFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = ZanNotificationFeed::textFromBytes (data, size);
    const auto readIds = text.upToFirstOccurrenceOf ("\n", false, false);
    const auto answer = text.fromFirstOccurrenceOf ("\n", false, false);

    juce::Array<ZanNotificationFeed::Notification> notifications;
    const auto status = ZanNotificationFeed::parse (answer, readIds, "KTX7", "Linux", notifications);

    if (status == ZanNotificationFeed::Status::ok && notifications.size() > ZanNotificationFeed::maxEntries)
        __builtin_trap();

    for (const auto& n : notifications)
    {
        if (n.text.length() > ZanNotificationFeed::maxTextLength)
            __builtin_trap();
        if (n.link.isNotEmpty() && ! (n.link.startsWithIgnoreCase ("http://") || n.link.startsWithIgnoreCase ("https://")))
            __builtin_trap();
        if (n.link.containsAnyOf (" \r\n\t"))
            __builtin_trap();
    }

    (void) ZanNotificationFeed::appendReadId (readIds, 7);
    return 0;
}
