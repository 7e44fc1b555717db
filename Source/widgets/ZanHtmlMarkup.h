#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

/** Reads the small HTML subset of the help pages into formatted runs of text, pictures and links. It knows
    nothing of components, so what a page turns into can be checked on its own; ZanHtmlTextEdit shows the result. */
namespace ZanHtmlMarkup
{
/** Style flag bits, as juce::Font takes them. */
enum StyleBits
{
    boldBit = 1,
    italicBit = 2,
    underlineBit = 4
};

/** One link of the shown text. */
struct HyperLink
{
    /** The link's target: its href value. */
    juce::String linkTarget;
    /** The characters that carry the link, start included, end excluded. */
    juce::Range<int> textRange;
};

/** What the reader keeps from one reading to the next, until the view is reset. */
struct FormatState
{
    /** Returns fonts, sizes, style and colours to their defaults (Verdana 18, plain, white). */
    void resetFont();

    /** Forgets the shown text: the insert position, an open comment or link, and the line state at its end. */
    void clearText();

    /** Typeface name for the next text and the one to return to. */
    juce::String currentFontName { "Verdana" }, savedFontName { "Verdana" };
    /** Font height for the next text and the one to return to. */
    float currentFontSize = 18.0f, savedFontSize = 18.0f;
    /** Bold, italic and underline bits for the next text. */
    int styleFlags = 0;
    /** Text colour for the next text and the one to return to. */
    juce::Colour currentColour { 0xffffffff }, savedColour { 0xffffffff };
    /** Colour of link text. */
    juce::Colour linkColour { 0xffffff00 };
    /** Inside a comment. */
    bool inComment = false;
    /** Number of the next item of an ordered list. */
    int listItemNumber = 0;
    /** The open list is numbered. */
    bool orderedList = false;
    /** Characters shown so far: where the next text goes. */
    int insertPosition = 0;
    /** Line feeds that end the text shown so far. */
    int trailingLineFeeds = 0;
    /** The text shown so far ends with the line feed that ends a heading. */
    bool headingLineEnded = false;
    /** Nothing but blanks and line feeds has been shown yet. */
    bool onlyBlanksShown = true;
    /** The link being read. */
    HyperLink currentLink;

    /** The font and colour text inserted now takes (the last font and colour applied). */
    juce::String textFontName { "Verdana" };
    float textFontSize = 18.0f;
    int textStyleFlags = 0;
    juce::Colour textColour { 0xffffffff };
};

/** A stretch of the shown text in one font and colour, or a picture placed at that point. */
struct Run
{
    /** Text, or a picture followed by the line feeds that make room for it (in `text`). */
    enum class Kind { text, image };

    Kind kind = Kind::text;
    juce::String text;
    juce::String fontName;
    float fontSize = 18.0f;
    int styleFlags = 0;
    juce::Colour colour;

    /** Picture: its name, image and shown size, and the text line height used to place it. */
    juce::String imageName;
    juce::Image image;
    int imageWidth = 0, imageHeight = 0, lineHeight = 1;
};

/** What one reading of markup adds. */
struct Result
{
    std::vector<Run> runs;
    std::vector<HyperLink> links;

    /** All text of the runs, as the view shows it. */
    juce::String getText() const;
};

/** A picture looked up by name: whether its data exists and the decoded image (invalid when undecodable). */
struct ImageData
{
    bool found = false;
    juce::Image image;
};

/** Finds a picture by its name. */
using ImageLookup = std::function<ImageData (const juce::String& source)>;

/** Looks a picture up among the embedded resources, then in the working directory. */
ImageData findImage (const juce::String& source);

/** Reads `html` and appends what it shows; `state` carries over to the next call. */
Result read (const juce::String& html, FormatState& state, const ImageLookup& lookup = findImage);

/** The value of an attribute in a tag's text ("a href=\"x\" title=\"y\"", "href" -> "x"); empty when absent. */
juce::String attributeValue (const juce::String& tagText, const juce::String& name);

/** A colour written as hexadecimal rrggbb (other characters skipped) as an opaque colour. */
juce::Colour colourValue (const juce::String& text);

/** Applies the declarations of a style attribute (font-size, font-family, font-weight, text-decoration, color). */
void parseInlineStyle (const juce::String& style, bool saveCurrent, FormatState& state);
} // namespace ZanHtmlMarkup
