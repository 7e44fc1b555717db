#include "ZanWebAddress.h"

namespace ZanWebAddress
{
bool isWebAddress (const juce::String& address)
{
    if (! (address.startsWithIgnoreCase ("http://") || isSecure (address)))
        return false;

    // Any character below space, or DEL, rejects the whole address.
    for (auto c : address)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool isSecure (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://");
}
} // namespace ZanWebAddress
