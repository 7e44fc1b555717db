#include "ZanNotificationFeed.h"

#include "ZanWebAddress.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
/** A link the feed keeps: a web address, of a sane length and, coming from the network, without spaces. */
bool isFeedLink (const juce::String& link)
{
    return ZanWebAddress::isWebAddress (link) && ! link.containsChar (' ')
           && link.length() <= ZanNotificationFeed::maxLinkLength;
}

// The framework's XML reader descends once per nested element, expands a document type's entities and can loop
// on a processing instruction inside an element. A feed is plain markup two levels deep, so an answer is checked before it is read:
// tags with quoted attributes only, comments, character data and the declaration; no document type; only
// well-formed references; nesting at most maxDepth deep.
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

/** Reads a character or entity reference after its '&': only the five predefined names and decimal or
    hexadecimal numbers, each closed by ';'. The framework's reader can run past the end of a reference that
    never closes. */
bool skipReference (juce::String::CharPointerType& p)
{
    for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        const int n = (int) strlen (name);
        if (p.compareUpTo (juce::CharPointer_ASCII (name), n) == 0)
        {
            p += n;
            return true;
        }
    }
    if (*p != '#')
        return false;
    ++p;
    const bool hex = *p == 'x';
    if (hex)
        ++p;
    int digits = 0;
    while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : juce::CharacterFunctions::isDigit (*p))
    {
        ++p;
        if (++digits > 8)
            return false;
    }
    if (digits == 0 || *p != ';')
        return false;
    ++p;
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
        const auto c = p.getAndAdvance();
        if (c == '&' && ! skipReference (p))
            return false;
        if (c != '<')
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
                if (p.getAndAdvance() == '&' && ! skipReference (p))
                    return false;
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

/** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. The framework's own
    check lets overlong forms through, and its length and copy routines then disagree about such text, so a
    string built from it can be written past its end. */
bool isStrictUtf8 (const unsigned char* bytes, int length)
{
    for (int i = 0; i < length;)
    {
        const unsigned char b = bytes[i];
        if (b < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (b >= 0xc2 && b <= 0xdf)      { extra = 1; }
        else if (b == 0xe0)              { extra = 2; low = 0xa0; }
        else if (b >= 0xe1 && b <= 0xec) { extra = 2; }
        else if (b == 0xed)              { extra = 2; high = 0x9f; }
        else if (b >= 0xee && b <= 0xef) { extra = 2; }
        else if (b == 0xf0)              { extra = 3; low = 0x90; }
        else if (b >= 0xf1 && b <= 0xf3) { extra = 3; }
        else if (b == 0xf4)              { extra = 3; high = 0x8f; }
        else
            return false;

        if (i + extra >= length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += extra + 1;
    }
    return true;
}
} // namespace

juce::String ZanNotificationFeed::textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const int length = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max() / 2);

    // Text ends at a zero byte, as the framework would read it; only what comes before is taken, and only as
    // strictly valid UTF-8, since anything the framework might half-accept could be read past its end later.
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*> (bytes);
    int textLength = 0;
    while (textLength < length && bytes[textLength] != 0)
        ++textLength;
    if (isStrictUtf8 (unsignedBytes, textLength))
        return juce::String::fromUTF8 (bytes, textLength);

    // Otherwise each byte is taken as the Latin-1 character of that code, written out as UTF-8.
    std::string utf8;
    utf8.reserve ((size_t) textLength * 2);
    for (int i = 0; i < textLength; ++i)
    {
        const auto b = unsignedBytes[i];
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
                             isFeedLink (link) ? link : juce::String() });
    }

    return Status::ok;
}
