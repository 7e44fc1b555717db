#include "ZanDataVersion.h"

namespace ZanDataVersion
{
bool isPlainVersion (const juce::String& text)
{
    auto version = text;
    if (version.endsWith ("\r\n"))
        version = version.dropLastCharacters (2);
    else if (version.endsWithChar ('\n'))
        version = version.dropLastCharacters (1);

    if (version.isEmpty() || version.length() > maxLength)
        return false;

    bool digitBefore = false;
    for (auto c : version)
    {
        if (c >= '0' && c <= '9')
            digitBefore = true;
        else if (c == '.' && digitBefore)
            digitBefore = false;
        else
            return false;
    }
    return digitBefore; // not ending in a dot
}

bool offersUpdate (const juce::String& local, const juce::String& answer)
{
    // An error text ("Error TIMEOUT", "Error 404") is no plain version either.
    return isPlainVersion (answer) && (local.isEmpty() || answer.compare (local) > 0);
}
} // namespace ZanDataVersion
