#pragma once

#include <juce_core/juce_core.h>

/**
    Where the maker's web server is and the addresses of what it serves.

    The server is the compiled-in address unless the environment variable CORVALA_SERVER_URL is set; an empty
    value means no network at all, and then every address below is empty too. The fixed paths are appended to
    the server address as they stand.
*/
class ZanServerAddress
{
public:
    /** The server address, without a trailing "/"; empty when the network is switched off. */
    static juce::String server();

    /** The address of a path on the server (path begins with "/"); empty when the network is off. */
    static juce::String pathOnServer (const juce::String& path);

    /** The notification feed. */
    static juce::String notificationFeed() { return pathOnServer ("/check_notifications.asp"); }

    /** The remote data-version text. */
    static juce::String dataVersionText() { return pathOnServer ("/Products/Corvala/files/CorvalaDataVers.txt"); }

    /** The data archive. */
    static juce::String dataArchive() { return pathOnServer ("/products/Corvala/files/ZanCorvalaDataFiles2025.zip"); }
};
