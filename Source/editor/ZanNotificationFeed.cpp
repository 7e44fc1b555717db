#include "ZanNotificationFeed.h"

#include <cstring>
#include <limits>
#include <string>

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

// The framework's XML reader descends once per nested element, expands a document type's entities and can loop
// on a processing instruction inside an element. A feed is plain markup two levels deep, so an answer is checked before it is read:
// tags with quoted attributes only, comments, character data and the declaration; no document type; nesting
// at most maxDepth deep.
bool isNameStart (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c) || c == '_' || c == ':'; }
bool isNameChar (juce::juce_wchar c) { return isNameStart (c) || juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.'; }

bool skipPast (juce::String::CharPointerType& p, const char* end)
{
    const int index = p.indexOf (juce::CharPointer_ASCII (end));
    if (index < 0)
        return false;
    p += index + (int) strlen (end);
    return true;
}

bool isSimpleMarkup (const juce::String& answer, int maxDepth)
{
    int depth = 0;
    bool seenElement = false;
    auto p = answer.getCharPointer();
    const auto skipSpace = [&p] { while (juce::CharacterFunctions::isWhitespace (*p)) ++p; };

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (*p == '?')
        {
            // Only the declaration, before the first element: the reader never ends on one inside content.
            if (seenElement || ! skipPast (p, "?>"))
                return false;
            continue;
        }
        if (*p == '!')
        {
            if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
            {
                if (! skipPast (p, "-->"))
                    return false;
                continue;
            }
            if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
            {
                if (! skipPast (p, "]]>"))
                    return false;
                continue;
            }
            return false; // a document type or other declaration
        }

        seenElement = true;
        const bool closing = *p == '/';
        if (closing)
            ++p;
        if (! isNameStart (*p))
            return false;
        while (isNameChar (*p))
            ++p;

        if (closing)
        {
            skipSpace();
            if (*p != '>')
                return false;
            ++p;
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        for (;;)
        {
            skipSpace();
            if (*p == '>')
            {
                ++p;
                if (++depth > maxDepth)
                    return false;
                break;
            }
            if (*p == '/')
            {
                ++p;
                if (*p != '>')
                    return false;
                ++p;
                break;
            }
            if (! isNameStart (*p))
                return false;
            while (isNameChar (*p))
                ++p;
            skipSpace();
            if (*p != '=')
                return false;
            ++p;
            skipSpace();
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;
            while (! p.isEmpty() && *p != quote)
            {
                if (*p == '<')
                    return false;
                ++p;
            }
            if (p.isEmpty())
                return false;
            ++p;
        }
    }
    return true;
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

juce::String ZanNotificationFeed::textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const int length = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max() / 2);

    // A byte-order mark of UTF-16 is left to the framework, which reads such text safely.
    const auto first = (unsigned char) bytes[0];
    if (length >= 2 && (first == 0xfe || first == 0xff))
        return juce::String::createStringFromData (data, length);

    if (juce::CharPointer_UTF8::isValidString (bytes, length))
        return juce::String::createStringFromData (data, length);

    // Each byte as the Latin-1 character of that code, written out as UTF-8; a zero byte would end the text.
    std::string utf8;
    utf8.reserve ((size_t) length * 2);
    for (int i = 0; i < length; ++i)
    {
        const auto b = (unsigned char) bytes[i];
        if (b == 0)
            continue;
        if (b < 0x80)
        {
            utf8.push_back ((char) b);
        }
        else
        {
            utf8.push_back ((char) (0xc0 | (b >> 6)));
            utf8.push_back ((char) (0x80 | (b & 0x3f)));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::SortedSet<int> ZanNotificationFeed::parseReadIds (const juce::String& readIdsText)
{
    juce::SortedSet<int> ids;
    if (readIdsText.isEmpty() || readIdsText.length() > maxReadIdsLength)
        return ids;

    juce::StringArray tokens;
    tokens.addTokens (readIdsText, ",", "");
    for (const auto& token : tokens)
        ids.add (token.getIntValue());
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

    if (! isSimpleMarkup (answer, 16))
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
