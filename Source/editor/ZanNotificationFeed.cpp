#include "ZanNotificationFeed.h"

namespace
{
bool isWebAddress (const juce::String& link)
{
    if (! (link.startsWithIgnoreCase ("http://") || link.startsWithIgnoreCase ("https://")))
        return false;

    for (auto c : link)
        if (c < 0x21 || c == 0x7f)
            return false; // no spaces, line breaks or control characters in an address handed to the opener

    return link.length() <= ZanNotificationFeed::maxLinkLength;
}

// The framework's XML reader descends once per nested element: a deeply nested answer would run the stack
// out. A feed is two levels deep (plus markup inside a text), so an answer nested deeper is not a feed.
bool nestsTooDeeply (const juce::String& answer, int limit)
{
    int depth = 0;
    auto p = answer.getCharPointer();
    while (! p.isEmpty())
    {
        if (*p++ != '<')
            continue;
        const auto next = *p;
        if (next == '/')
        {
            depth = juce::jmax (0, depth - 1);
            continue;
        }
        if (next == '!' || next == '?')
            continue;

        juce::juce_wchar previous = 0;
        while (! p.isEmpty() && *p != '>')
            previous = *p++;
        if (previous != '/' && ++depth > limit)
            return true;
    }
    return false;
}

juce::String cleanText (const juce::String& text)
{
    juce::String result;
    int length = 0;
    for (auto c : text)
    {
        if (length >= ZanNotificationFeed::maxTextLength)
            break;
        result += (c < 0x20 || c == 0x7f) ? juce::juce_wchar (' ') : c;
        ++length;
    }
    return result.trim();
}
} // namespace

juce::Array<int> ZanNotificationFeed::parseReadIds (const juce::String& readIdsText)
{
    juce::Array<int> ids;
    if (readIdsText.isEmpty() || readIdsText.length() > maxReadIdsLength)
        return ids;

    juce::StringArray tokens;
    tokens.addTokens (readIdsText, ",", "");
    for (const auto& token : tokens)
        ids.addIfNotAlreadyThere (token.getIntValue());
    return ids;
}

juce::String ZanNotificationFeed::appendReadId (const juce::String& text, int id)
{
    if (text.isEmpty() || text.length() > maxReadIdsLength)
        return juce::String (id);
    return text + "," + juce::String (id);
}

ZanNotificationFeed::Status ZanNotificationFeed::parse (const juce::String& answer, const juce::String& readIdsText,
                                                        const juce::String& productCode, const juce::String& systemName,
                                                        juce::Array<Notification>& notifications)
{
    if (answer.startsWith ("Error"))
        return Status::error;

    if (nestsTooDeeply (answer, 16))
        return Status::notAFeed;

    const auto root = juce::XmlDocument::parse (answer);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("Notifications"))
        return Status::notAFeed;

    const auto readIds = parseReadIds (readIdsText);
    notifications.clearQuick();

    for (auto* entry : root->getChildIterator())
    {
        if (notifications.size() >= maxEntries)
            break;
        if (! entry->getTagName().equalsIgnoreCase ("Entry"))
            continue;

        const auto product = entry->getStringAttribute ("Product_Code");
        if (product.isNotEmpty() && product != productCode)
            continue;

        const auto system = entry->getStringAttribute ("OS_Name");
        if (system.isNotEmpty() && ! system.containsIgnoreCase (systemName))
            continue;

        const int id = entry->getStringAttribute ("ID").getIntValue();
        if (readIds.contains (id))
            continue;

        const auto link = entry->getStringAttribute ("Link");
        notifications.add ({ id,
                             entry->getStringAttribute ("Date_Time_Created").substring (0, maxTextLength),
                             cleanText (entry->getAllSubText()),
                             isWebAddress (link) ? link : juce::String() });
    }

    return Status::ok;
}
