#pragma once

#include "ZanHtmlMarkup.h"
#include "ZanFontFaces.h"
#include <functional>
#include <map>
#include <memory>

/** Shows a small subset of HTML as formatted read-only text: fonts, colours, styles, lists, headings, paragraphs,
    preformatted text, pictures, links with a hover tooltip, and find-in-page. In the mobile style the text sits in
    a drag-scrolled viewport under a transparent overlay. */
class ZanHtmlTextEdit : public juce::Component
{
public:
    /** One link of the shown text. */
    using HyperLink = ZanHtmlMarkup::HyperLink;

    ZanHtmlTextEdit();
    ~ZanHtmlTextEdit() override;

    /** Reads the markup and appends it, formatted, to the shown text. */
    void appendHtml (const juce::String& html);
    /** Clears the view; with `resetFont` also returns fonts, sizes, style and colours to their defaults. */
    void Reset (bool resetFont);
    /** Makes the current font name, size and style the font of text inserted from now on. */
    void doSetFont();
    /** Applies the declarations of a style attribute. */
    void parseInlineStyle (const juce::String& style, bool saveCurrent);
    /** Finds and selects the next occurrence of `text` (ignoring case), starting over after the last; true when
        found. An empty text clears the selection. */
    bool searchAndHighlight (const juce::String& text);
    /** Switches between the normal and the mobile presentation. */
    void setMobileStyle (bool mobile);
    /** Shows or hides the vertical scroll bar of the current presentation. */
    void setVerticalScrollBar (bool show);

    /** Shows the pointing hand and, for web links, the address tooltip. */
    void mouseMove (const juce::MouseEvent& e) override;
    /** Opens a clicked link. */
    void mouseUp (const juce::MouseEvent& e) override;
    /** Draws the link tooltip. */
    void paintOverChildren (juce::Graphics& g) override;
    /** Lays out the text editor, the overlay and the viewport. */
    void resized() override;

    /** The link under a point of the text editor (its own coordinates), or nullptr. */
    const HyperLink* findLinkAt (juce::Point<int> positionInTextEditor) const;
    /** Follows a link as a click would. */
    void openLink (const HyperLink& link);

    /** Called with the target of a clicked link that is not a web address. */
    std::function<void (const juce::String&)> onLinkClicked;
    /** Opens a web address in the system browser; the address goes to the browser as one argument, no shell. */
    std::function<bool (const juce::String&)> openWebAddress;
    /** Looks pictures up by name (embedded resources, then the working directory). */
    ZanHtmlMarkup::ImageLookup imageLookup = ZanHtmlMarkup::findImage;

    /** The text of the last search. */
    juce::String lastSearchText;
    /** Holds the rendered text. */
    std::unique_ptr<juce::TextEditor> textEditor;
    /** Mobile style: a transparent component over the text so a drag scrolls instead of selecting. */
    std::unique_ptr<juce::Component> touchOverlay;
    /** Mobile style: scrolls the text editor. */
    juce::Viewport viewport;
    /** Fonts, colours, style bits, list state, the link being read and the insert position (`insertPosition`). */
    ZanHtmlMarkup::FormatState format;
    /** Character index where the next search starts. */
    int searchPosition = 0;
    /** Whether hovering a web link shows its address. */
    bool showLinkTooltips = true;
    /** The mobile presentation. */
    bool mobileStyle = false;
    /** Height of the text content after the last `appendHtml`. */
    int contentHeight = 0;
    /** The link tooltip is shown. */
    bool tooltipVisible = false;
    /** The address shown in the tooltip. */
    juce::String tooltipText;
    /** Top-left corner of the tooltip. */
    juce::Point<int> tooltipPosition;
    /** The tooltip's font. */
    juce::Font tooltipFont { "Arial", 14.0f, juce::Font::plain };
    /** The tooltip's width. */
    int tooltipWidth = 100;
    /** The pictures placed in the text. */
    juce::OwnedArray<juce::ImageComponent> images;
    /** The links of the shown text, in document order. */
    juce::Array<HyperLink> links;

    /** Opens an address with the desktop's opener, passing it as a single argument to a program, never through a
        shell. Only http and https addresses are opened. */
    static bool launchWebAddress (const juce::String& address);

private:
    void applyStyle (const juce::String& fontName, float fontSize, int styleFlags, juce::Colour colour);
    void insertText (const juce::String& text);
    void placeImage (const ZanHtmlMarkup::Run& run);
    juce::Component* getTextContent() const;

    std::map<juce::String, juce::Typeface::Ptr> resourceTypefaces;
    /** Fonts in faces this system has, for names and styles the markup asks for. */
    ZanFontFaces fontFaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZanHtmlTextEdit)
};
