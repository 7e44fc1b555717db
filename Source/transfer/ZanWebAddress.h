#pragma once

#include <juce_core/juce_core.h>

/**
    What counts as a web address, for every part that fetches one or hands one to the browser: the transfers, the
    download panel, the notification feed's links and the help's links.
*/
namespace ZanWebAddress
{
/** True for an http:// or https:// address (scheme in any case) that holds no line break or other control
    character, so that it can neither split a request nor reach the browser's opener as more than one line. */
bool isWebAddress (const juce::String& address);

/** True for an https:// address (scheme in any case). */
bool isSecure (const juce::String& address);
} // namespace ZanWebAddress
