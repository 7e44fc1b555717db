/*
 * Builds the server's base address and the addresses of paths on it. The base is the compiled-in
 * address, or the trimmed environment value when that variable is set, with trailing slashes
 * removed.
 */
#include "ZanServerAddress.h"

#include <cstdlib>

namespace
{
constexpr const char* kDefaultServerUrl = "https://www.orvanta-audio.com/corvala";
}

juce::String ZanServerAddress::server()
{
    auto address = juce::String (kDefaultServerUrl);

    if (const char* fromEnvironment = std::getenv ("CORVALA_SERVER_URL"))
        address = juce::String::fromUTF8 (fromEnvironment).trim();

    // Every trailing slash goes, so "x//" becomes "x", and appending a path that starts with "/"
    // never gives a double slash.
    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);

    return address;
}

juce::String ZanServerAddress::pathOnServer (const juce::String& path)
{
    const auto base = server();
    // An empty base gives an empty address rather than the bare path.
    return base.isEmpty() ? juce::String() : base + path;
}
