/*
 * Turns help-page markup into runs of text and pictures plus link ranges, reading one character at
 * a time. A Reader is made afresh for each call of read. Its readCharacter routes each character
 * to tag, entity, preformatted or plain-text handling. Plain text gathers in a pending buffer,
 * which becomes a run before any tag or entity can change the style. Tags change the font, colour,
 * list and heading fields of the caller's FormatState, which outlives the call; each new run takes
 * its style from that state's text* fields. The free functions read attributes, colours and style
 * attributes, and look pictures up.
 */
#include "ZanHtmlMarkup.h"
#include "ZanResources.h"

namespace ZanHtmlMarkup
{
namespace
{
// Height of the monospaced font inside a pre block, whatever size the surrounding text has.
constexpr float preformattedFontSize = 12.0f;
// small and big scale the current height: 18 becomes 13.5 or 22.5.
constexpr float smallFactor = 0.75f;
constexpr float bigFactor = 1.25f;
// A heading's height is largestHeading - headingStep * level: h1 gives 36, h4 gives 24.
constexpr int largestHeading = 40;
constexpr int headingStep = 4;
constexpr int longestCharacterCode = 7; // decimal digits of the largest code point
constexpr juce::juce_wchar nonBreakingSpace = 0xa0;
// Before a heading the text must end with this many line feeds, which leaves one line blank.
constexpr int lineFeedsOfABlankLine = 2;

// Carriage return counts as a blank here, so tag names and attribute names end at it like at a
// space.
bool isSpace (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The tag's name: its text up to the first white space, in lower case.
juce::String tagName (const juce::String& tagText)
{
    int end = 0;
    while (end < tagText.length() && ! isSpace (tagText[end]))
        ++end;
    return tagText.substring (0, end).toLowerCase();
}

// "h1".."h4" (or "/h1".."/h4" when closing): the heading level, else 0.
int headingLevel (const juce::String& name, bool closing)
{
    // A closing name must start with '/', which is cut off; without it the rest is empty and the
    // level is 0. So "/h2" closing gives 2, "h2" closing gives 0, and "h5" gives 0.
    const auto rest = closing ? (name.startsWith ("/") ? name.substring (1) : juce::String()) : name;
    if (rest.length() == 2 && rest[0] == 'h' && rest[1] >= '1' && rest[1] <= '4')
        return rest[1] - '0';
    return 0;
}

// Reads one piece of markup. Its own flags (inside a tag, an entity or a pre block, and the last
// character shown) last only for this reading; what must carry on to the next reading lives in the
// FormatState it is given.
class Reader
{
public:
    Reader (FormatState& s, const ImageLookup& l) : state (s), lookup (l) {}

    Result read (const juce::String& markup)
    {
        // A CRLF pair becomes one line feed, which folds as a blank; a carriage return would
        // otherwise go into the text as a character.
        const auto html = markup.replace ("\r\n", "\n");

        for (auto p = html.getCharPointer(); ! p.isEmpty();)
            readCharacter (p.getAndAdvance());

        // Text still pending when the markup ends becomes the last run.
        flush();
        return std::move (result);
    }

private:
    void readCharacter (juce::juce_wchar c)
    {
        // Inside pre every character, tabs and '<' included, goes to readPreformatted until the
        // closing tag is seen.
        if (preformatted)
        {
            readPreformatted (c);
            return;
        }

        // Outside pre a tab is dropped everywhere, even inside tags and entities, because this
        // test comes before theirs.
        if (c == '\t')
            return;

        if (inTag)
        {
            readTagCharacter (c);
            return;
        }

        if (c == '<')
        {
            // Pending text becomes a run now, in the font in effect before the tag changes it.
            flush();
            inTag = true;
            // A '<' also ends an unterminated entity; the name gathered so far is never handled.
            inEntity = false;
            return;
        }

        if (c == '&')
        {
            // Earlier text is flushed so the entity's text lands after it.
            flush();
            inEntity = true;
            entityText.clear();
            return;
        }

        if (inEntity)
        {
            if (c == ';')
            {
                inEntity = false;
                // An entity is handled only at its ';'; until then its name just gathers.
                handleEntity (entityText);
            }
            else
            {
                entityText += c;
            }
            return;
        }

        if (c == ' ' || c == '\n')
        {
            // Blanks fold into one, and none opens the text: the line breaks around the page's first tags would
            // otherwise put a blank before its first word.
            if (lastCharacter == '\n' || lastCharacter == ' ' || state.insertPosition == 0)
                return;
            c = ' ';
        }

        pending += c;
        // The position counts characters as they are read, before the flush, so a link range taken
        // at a tag matches the text shown.
        ++state.insertPosition;
        lastCharacter = c;
    }

    void readPreformatted (juce::juce_wchar c)
    {
        // A tab becomes three spaces, and the position moves by 3.
        if (c == '\t')
        {
            pending += "   ";
            state.insertPosition += 3;
        }
        else
        {
            pending += c;
            ++state.insertPosition;
        }

        // The closing tag is gathered as text and recognised at the end of pending in any case, so
        // "</PRE>" also ends the block. It is then cut out and its 6 characters taken back from
        // the position.
        if (pending.endsWithIgnoreCase ("</pre>"))
        {
            pending = pending.replace ("</pre>", "", true);
            state.insertPosition -= 6;
            flush();
            preformatted = false;
            // The block's font and colour are put back by the ordinary /pre branch of handleTag.
            handleTag ("/pre");
        }
    }

    void readTagCharacter (juce::juce_wchar c)
    {
        if (c != '>')
        {
            tagText += c;
            if (tagText.startsWith ("!--"))
                state.inComment = true;
            return;
        }

        // Inside a comment a '>' ends the tag only once the text ends with "--"; any earlier '>'
        // is dropped and reading stays in the tag.
        if (state.inComment && ! tagText.endsWith ("--"))
            return;

        state.inComment = false;
        inTag = false;
        // The tag text is taken out and the buffer emptied before handling, so the next tag starts
        // from nothing.
        const auto text = tagText;
        tagText.clear();
        handleTag (text);
    }

    //==========================================================================
    void flush()
    {
        // Nothing pending makes no run, so tags that follow one another leave no empty runs.
        if (pending.isEmpty())
            return;
        appendText (pending);
        pending.clear();
    }

    // Text a tag or entity puts in at once; insertPosition grows by its length.
    void insert (const juce::String& text)
    {
        // Unlike pending text, which was counted as it was read, inserted text is counted here.
        appendText (text);
        state.insertPosition += text.length();
    }

    void appendText (const juce::String& text)
    {
        noteShown (text);

        auto& runs = result.runs;
        if (! runs.empty())
        {
            // Text in the same font, size, style and colour extends the last text run, so tags
            // that change nothing do not split runs; an image run is never extended.
            auto& last = runs.back();
            if (last.kind == Run::Kind::text && last.fontName == state.textFontName
                && juce::approximatelyEqual (last.fontSize, state.textFontSize)
                && last.styleFlags == state.textStyleFlags && last.colour == state.textColour)
            {
                last.text += text;
                return;
            }
        }

        // A new run takes the font and colour of the text* fields, set by the last applyFont or
        // setTextColour.
        Run run;
        run.text = text;
        run.fontName = state.textFontName;
        run.fontSize = state.textFontSize;
        run.styleFlags = state.textStyleFlags;
        run.colour = state.textColour;
        runs.push_back (std::move (run));
    }

    // Keeps count of the line feeds that end the text shown so far; anything shown ends a heading's line.
    void noteShown (const juce::String& text)
    {
        int lineFeeds = 0;
        while (lineFeeds < text.length() && text[text.length() - 1 - lineFeeds] == '\n')
            ++lineFeeds;
        // Text made only of line feeds adds to the count; anything else restarts it. With a count
        // of 1, "\n" gives 2, "ab\n" gives 1 and "ab" gives 0.
        state.trailingLineFeeds = lineFeeds == text.length() ? state.trailingLineFeeds + lineFeeds : lineFeeds;
        state.headingLineEnded = false;
        state.onlyBlanksShown = state.onlyBlanksShown && text.trim().isEmpty();
    }

    void applyFont()
    {
        // Copies the current font into the text* fields, which the next runs use; colour goes
        // separately through setTextColour.
        state.textFontName = state.currentFontName;
        state.textFontSize = state.currentFontSize;
        state.textStyleFlags = state.styleFlags;
    }

    void setTextColour (juce::Colour c) { state.textColour = c; }

    void lineFeed()
    {
        insert ("\n");
        // Marks the line feed as the last character, so a blank right after it folds away.
        lastCharacter = '\n';
    }

    //==========================================================================
    void handleEntity (const juce::String& name)
    {
        const auto shown = textOfEntity (name);
        if (shown.isEmpty())
            return;

        // What an entity shows is the last character, so that a blank after it is kept ("&laquo; Back") and a
        // second blank still folds; a non-breaking space is no blank that a following one folds into.
        insert (shown);
        lastCharacter = name == "nbsp" ? nonBreakingSpace : shown.getLastCharacter();
    }

    static juce::String textOfEntity (const juce::String& name)
    {
        // A non-breaking space is shown as a plain space; only lastCharacter tells it apart.
        if (name == "nbsp")  return " ";
        if (name == "amp")   return "&";
        if (name == "quot")  return "\"";
        if (name == "lt")    return "<";
        if (name == "gt")    return ">";
        if (name == "laquo") return juce::String::charToString (0xab);
        if (name == "raquo") return juce::String::charToString (0xbb);

        if (name.startsWith ("#"))
        {
            // Only decimal codes are read: "#169" gives code 169, while "#x41" has no leading
            // digits and shows nothing. More than 7 digits are refused before getIntValue, so the
            // number cannot overflow.
            const auto digits = name.substring (1).initialSectionContainingOnly ("0123456789");
            if (digits.isEmpty() || digits.length() > longestCharacterCode)
                return {};

            const auto code = (juce::juce_wchar) digits.getIntValue();
            // Code 0 and codes outside the UTF-32 range show nothing.
            if (code != 0 && juce::CharPointer_UTF32::canRepresent (code))
                return juce::String::charToString (code);
        }
        return {};
    }

    void handleTag (const juce::String& tag)
    {
        // Bare tags are compared as written, so only their lower-case forms match; tags with
        // attributes are tested on the lower-cased text.
        const auto lower = tag.toLowerCase();
        const auto name = tagName (tag);

        if (lower.startsWith ("br ") || tag == "br")
        {
            lineFeed();
        }
        else if (tag == "i" || tag == "em")
        {
            state.styleFlags |= italicBit;
            applyFont();
        }
        else if (tag == "/i" || tag == "/em")
        {
            state.styleFlags &= ~italicBit;
            applyFont();
        }
        else if (tag == "b" || tag == "strong")
        {
            state.styleFlags |= boldBit;
            applyFont();
        }
        else if (tag == "/b" || tag == "/strong")
        {
            state.styleFlags &= ~boldBit;
            applyFont();
        }
        else if (tag == "u")
        {
            state.styleFlags |= underlineBit;
            applyFont();
        }
        else if (tag == "/u")
        {
            state.styleFlags &= ~underlineBit;
            applyFont();
        }
        else if (lower.startsWith ("a "))
        {
            // An anchor saves the colour to return to and replaces bold and italic with underline
            // alone.
            state.savedColour = state.currentColour;
            state.styleFlags = underlineBit;
            applyFont();
            setTextColour (state.linkColour);

            // Every anchor starts a link of its own; one without a target is no link.
            state.currentLink = {};
            if (lower.contains ("href"))
            {
                state.currentLink.linkTarget = attributeValue (tag, "href");
                // The link's range opens empty at the current position; the closing tag sets its
                // end.
                state.currentLink.textRange = { state.insertPosition, state.insertPosition };
            }
        }
        else if (tag == "/a")
        {
            state.styleFlags &= ~underlineBit;
            applyFont();
            setTextColour (state.savedColour);

            // Only an anchor with a target is recorded, with its range ending where the closing
            // tag was read.
            if (state.currentLink.linkTarget.isNotEmpty())
            {
                state.currentLink.textRange.setEnd (state.insertPosition);
                result.links.push_back (state.currentLink);
            }
            state.currentLink = {};
        }
        else if (lower.startsWith ("font "))
        {
            // Each attribute stores the value it replaces in the single saved slot, so a nested
            // font tag overwrites what the outer one saved.
            if (lower.contains ("size"))
            {
                state.savedFontSize = state.currentFontSize;
                // The size attribute is taken directly as a height: size="14" gives 14.
                state.currentFontSize = attributeValue (tag, "size").getFloatValue();
                applyFont();
            }
            if (lower.contains ("color"))
            {
                state.savedColour = state.currentColour;
                state.currentColour = colourValue (attributeValue (tag, "color"));
                setTextColour (state.currentColour);
            }
            if (lower.contains ("face"))
            {
                state.savedFontName = state.currentFontName;
                state.currentFontName = attributeValue (tag, "face");
                applyFont();
            }
        }
        else if (tag == "/font")
        {
            // /font restores name, size and colour, whichever attributes the opening tag had.
            state.currentFontName = state.savedFontName;
            state.currentFontSize = state.savedFontSize;
            applyFont();
            state.currentColour = state.savedColour;
            setTextColour (state.currentColour);
        }
        else if (tag == "small" || tag == "big")
        {
            state.savedFontSize = state.currentFontSize;
            state.currentFontSize *= (tag == "small" ? smallFactor : bigFactor);
            applyFont();
        }
        else if (tag == "/small" || tag == "/big")
        {
            state.currentFontSize = state.savedFontSize;
            applyFont();
        }
        else if (lower.startsWith ("ul"))
        {
            state.orderedList = false;
            // Each list opening restarts numbering at 1.
            state.listItemNumber = 1;
        }
        else if (lower.startsWith ("ol"))
        {
            state.orderedList = true;
            state.listItemNumber = 1;
        }
        else if (lower.startsWith ("li"))
        {
            // The third item of an ordered list gets "  3. "; an unordered item gets "  - ".
            const auto bullet = state.orderedList ? "  " + juce::String (state.listItemNumber) + ". " : juce::String ("  - ");
            // Right after a heading's line feed, the item starts without another one.
            insert (state.headingLineEnded ? bullet : "\n" + bullet);
            ++state.listItemNumber;
        }
        else if (lower.startsWith ("/ul") || lower.startsWith ("/ol"))
        {
            // A list's end ends its last line.
            lineFeed();
            state.orderedList = false;
        }
        else if (const int level = headingLevel (name, false); level > 0)
        {
            // A heading stands a blank line below what comes before it, as a paragraph does.
            if (! state.onlyBlanksShown)
                while (state.trailingLineFeeds < lineFeedsOfABlankLine)
                    lineFeed();

            state.savedFontSize = state.currentFontSize;
            state.currentFontSize = (float) (largestHeading - headingStep * level);
            applyFont();
        }
        else if (headingLevel (name, true) > 0)
        {
            // The size saved at the heading's opening comes back.
            state.currentFontSize = state.savedFontSize;
            applyFont();

            // The heading's line ends here and its own text follows right below it: the line feed that the next
            // paragraph or list item starts with is left out.
            lineFeed();
            state.headingLineEnded = true;
        }
        else if (lower.startsWith ("p ") || tag == "p")
        {
            // A paragraph starts a new line, unless a heading's line has just ended.
            if (! state.headingLineEnded)
                lineFeed();
            if (lower.contains ("style"))
                parseInlineStyle (attributeValue (tag, "style"), true, state);
        }
        else if (tag == "/p")
        {
            lineFeed();
        }
        else if (lower.startsWith ("span "))
        {
            if (lower.contains ("style"))
                parseInlineStyle (attributeValue (tag, "style"), true, state);
        }
        else if (tag == "/span")
        {
            state.currentFontSize = state.savedFontSize;
            state.currentColour = state.savedColour;
            state.currentFontName = state.savedFontName;
            // /span clears every style bit, not only those the span set.
            state.styleFlags = 0;
            applyFont();
            setTextColour (state.currentColour);
        }
        else if (lower.startsWith ("pre"))
        {
            // A pre block is plain monospaced text at height 12. Its style attribute is read with
            // saveCurrent false, so the name and size saved here stay for /pre.
            state.styleFlags = 0;
            state.savedFontName = state.currentFontName;
            state.savedFontSize = state.currentFontSize;
            state.currentFontSize = preformattedFontSize;
            state.currentFontName = juce::Font::getDefaultMonospacedFontName();
            applyFont();
            // From the next character on, readCharacter sends everything to readPreformatted.
            preformatted = true;
            if (lower.contains ("style"))
                parseInlineStyle (attributeValue (tag, "style"), false, state);
        }
        else if (tag == "/pre")
        {
            state.currentFontSize = state.savedFontSize;
            state.currentFontName = state.savedFontName;
            applyFont();
            state.currentColour = state.savedColour;
            setTextColour (state.currentColour);
        }
        else if (lower.startsWith ("img "))
        {
            placeImage (tag, lower);
        }
    }

    void placeImage (const juce::String& tag, const juce::String& lower)
    {
        const auto source = attributeValue (tag, "src");
        // Without a lookup no picture is found.
        const auto data = lookup ? lookup (source) : ImageData();

        if (! data.found)
        {
            // A missing picture shows its name in brackets, inserted as text.
            insert ("[NOT FOUND: " + source + "]\n");
            return;
        }

        Run run;
        run.kind = Run::Kind::image;
        run.imageName = source;
        run.image = data.image;
        // An undecodable image counts as 0 by 0.
        run.imageWidth = data.image.isValid() ? data.image.getWidth() : 0;
        run.imageHeight = data.image.isValid() ? data.image.getHeight() : 0;

        if (lower.contains ("width"))
        {
            const int width = attributeValue (tag, "width").getIntValue();
            if (width > 0)
            {
                // A picture without width has no proportions to keep.
                run.imageHeight = run.imageWidth > 0 ? (int) ((float) run.imageHeight * (float) width / (float) run.imageWidth)
                                                     : 0;
                run.imageWidth = width;
            }
        }

        // The line height is the text height, limited and at least 1 so the division below never
        // divides by zero.
        run.lineHeight = juce::jmax (1, (int) juce::jlimit (0.1f, 10000.0f, state.textFontSize));
        // A picture 90 high with 18-high lines takes 5 line feeds; one 8 high takes none.
        const auto lines = (int) std::lround ((double) run.imageHeight / (double) run.lineHeight);
        if (lines > 0)
        {
            // The run's text is the line feeds that reserve the picture's height in the text.
            run.text = juce::String::repeatedString ("\n", lines);
            state.insertPosition += lines;
            lastCharacter = '\n';
        }
        // The picture shows in the text, whether or not it takes lines of its own.
        state.trailingLineFeeds = 0;
        // With onlyBlanksShown cleared first, the picture counts as shown although its text is
        // only line feeds; noteShown then counts those line feeds.
        state.onlyBlanksShown = false;
        noteShown (run.text);

        run.fontName = state.textFontName;
        run.fontSize = state.textFontSize;
        run.styleFlags = state.textStyleFlags;
        run.colour = state.textColour;
        result.runs.push_back (std::move (run));
    }

    FormatState& state;
    const ImageLookup& lookup;
    Result result;

    // pending holds plain text read but not yet a run; tagText and entityText gather the inside of
    // a tag and of an entity.
    juce::String pending, tagText, entityText;
    bool inTag = false, inEntity = false, preformatted = false;
    // The last character shown, used to fold blanks; 0 until something is shown.
    juce::juce_wchar lastCharacter = 0;
};
} // namespace

//==============================================================================
void FormatState::resetFont()
{
    // Leaves the link colour, the list state and the text position as they are.
    currentFontName = savedFontName = "Verdana";
    currentFontSize = savedFontSize = 18.0f;
    currentColour = savedColour = juce::Colour (0xffffffff);
    styleFlags = 0;
    textFontName = currentFontName;
    textFontSize = currentFontSize;
    textStyleFlags = styleFlags;
    textColour = currentColour;
}

void FormatState::clearText()
{
    // Leaves fonts, colours and list state untouched, so style can carry into the next page.
    insertPosition = 0;
    trailingLineFeeds = 0;
    headingLineEnded = false;
    onlyBlanksShown = true;
    inComment = false;
    currentLink = {};
}

juce::String Result::getText() const
{
    juce::String text;
    // The image runs' line feeds are part of this text, as they are in the view.
    for (const auto& run : runs)
        text += run.text;
    return text;
}

ImageData findImage (const juce::String& source)
{
    // found stays false unless a resource or a file is found.
    ImageData data;
    int size = 0;
    // An embedded resource wins over a file of the same name.
    if (const char* bytes = ZanResources::getResource (source, size); bytes != nullptr && size > 0)
    {
        data.found = true;
        data.image = juce::ImageCache::getFromMemory (bytes, size);
        return data;
    }

    // A picture that is no resource may be a file below the working folder, never one outside it.
    const auto block = ZanResources::readFileBelow (juce::File::getCurrentWorkingDirectory(), source);
    if (block.isEmpty())
        return data;

    // The cache is keyed on the picture's name: the bytes read here are gone once this returns, and a cache keyed
    // on their address would hand a later picture read at the same address the image of an earlier one.
    const auto key = ("html-picture:" + source).hashCode64();
    data.image = juce::ImageCache::getFromHashCode (key);
    if (! data.image.isValid())
    {
        data.image = juce::ImageFileFormat::loadFrom (block.getData(), block.getSize());
        if (data.image.isValid())
            juce::ImageCache::addImageToCache (data.image, key);
    }
    // A file that was read counts as found even when it does not decode; the image is then
    // invalid.
    data.found = true;
    return data;
}

Result read (const juce::String& html, FormatState& state, const ImageLookup& lookup)
{
    // A fresh Reader for each call: only the FormatState carries over.
    return Reader (state, lookup).read (html);
}

juce::String attributeValue (const juce::String& tagText, const juce::String& name)
{
    const auto lower = tagText.toLowerCase();
    const auto key = name.toLowerCase();

    // Each occurrence of the name is tried in turn and matched in any case; the value is cut from
    // the original text, so its case is kept.
    for (int from = lower.indexOf (key); from >= 0; from = lower.indexOf (from + 1, key))
    {
        // Only a whole attribute name counts ("src", not the end of "data-src").
        if (from > 0 && ! isSpace (lower[from - 1]))
            continue;

        int i = from + key.length();
        while (i < lower.length() && isSpace (lower[i]))
            ++i;
        // An occurrence not followed by '=' is skipped, so the name appearing inside another
        // attribute's value does not count.
        if (i >= lower.length() || lower[i] != '=')
            continue;
        ++i;
        while (i < lower.length() && isSpace (lower[i]))
            ++i;
        // An '=' at the very end gives an empty value.
        if (i >= lower.length())
            return {};

        const auto quote = tagText[i];
        if (quote == '"' || quote == '\'')
        {
            const int end = tagText.indexOfChar (i + 1, quote);
            // A value with no closing quote runs to the end of the tag text.
            return tagText.substring (i + 1, end < 0 ? tagText.length() : end);
        }

        // An unquoted value ends at the next blank.
        int end = i;
        while (end < tagText.length() && ! isSpace (tagText[end]))
            ++end;
        return tagText.substring (i, end);
    }
    return {};
}

juce::Colour colourValue (const juce::String& text)
{
    // Only hex digits stay: "#ff8000" gives "ff8000".
    const auto digits = text.retainCharacters ("0123456789abcdefABCDEF");
    const auto value = (juce::uint32) digits.getHexValue32();
    // For six digits the subtraction wraps into the alpha byte: 0x00ff8000 - 0x01000000 gives
    // 0xffff8000, which is opaque.
    return juce::Colour ((juce::uint32) (value - 0x01000000u));
}

void parseInlineStyle (const juce::String& style, bool saveCurrent, FormatState& state)
{
    // Saves size, colour and name, but not the style bits.
    if (saveCurrent)
    {
        state.savedFontSize = state.currentFontSize;
        state.savedColour = state.currentColour;
        state.savedFontName = state.currentFontName;
    }

    juce::StringArray declarations;
    // The quote character keeps a ';' inside single quotes from splitting a declaration.
    declarations.addTokens (style, ";", "'");

    for (const auto& declaration : declarations)
    {
        juce::StringArray parts;
        parts.addTokens (declaration, ":", "'");
        // A declaration without a ':' is skipped.
        if (parts.size() < 2)
            continue;

        const auto property = parts[0].trim();
        const auto value = parts[1].trim();

        if (property == "text-decoration" && value.contains ("underline"))
            state.styleFlags |= underlineBit;
        else if (property == "font-weight" && value.contains ("bold"))
            state.styleFlags |= boldBit;
        else if (property == "font-size" && value.contains ("px"))
            state.currentFontSize = (float) value.upToFirstOccurrenceOf ("px", false, false).getIntValue();
        else if (property == "font-family")
            state.currentFontName = value.removeCharacters ("'");
        else if (property == "color")
        {
            state.currentColour = colourValue (value);
            // A colour applies to text at once; the other properties reach the text* fields below.
            state.textColour = state.currentColour;
        }
    }

    state.textFontName = state.currentFontName;
    state.textFontSize = state.currentFontSize;
    state.textStyleFlags = state.styleFlags;
}
} // namespace ZanHtmlMarkup
