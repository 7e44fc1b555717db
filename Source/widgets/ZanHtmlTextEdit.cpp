/*
 * Shows help-page markup in a read-only juce::TextEditor and makes its links clickable. appendHtml
 * passes markup to ZanHtmlMarkup::read together with the FormatState kept in format. It then
 * inserts each run at the end of the editor in its own font and colour, places pictures as child
 * components over the text, and keeps the link ranges for hit-testing. Mouse moves and releases
 * from every child look a link up by text index to show a tooltip or open it; web addresses go to
 * openWebAddress and other targets to onLinkClicked. In mobile style an outer viewport scrolls the
 * editor, which is sized to its full text.
 */
#include "ZanHtmlTextEdit.h"
#include "ZanClick.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#include "ZanColourContrast.h"
#include "ZanResources.h"
#include "ZanWebAddress.h"

namespace
{
constexpr int leftIndent = 5;
constexpr int topIndent = 20;
constexpr float lineSpacing = 1.1f;
constexpr int tooltipHeight = 25;
constexpr int tooltipOffset = 15;
constexpr int tooltipPadding = 10;
} // namespace

ZanHtmlTextEdit::ZanHtmlTextEdit()
{
    // The default opener, which a caller may replace.
    openWebAddress = [] (const juce::String& address) { return launchWebAddress (address); };

    textEditor = std::make_unique<juce::TextEditor> (juce::String());
    textEditor->setScrollbarsShown (false);
    textEditor->setMultiLine (true);
    textEditor->setReadOnly (true);
    textEditor->setPopupMenuEnabled (false);
    textEditor->setLineSpacing (lineSpacing);
    textEditor->setIndents (leftIndent, topIndent);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));

    // The highlight is black or white against the background, and highlighted text is black or
    // white against the highlight just set.
    textEditor->setColour (juce::TextEditor::highlightColourId,
                           ZanColourContrast::blackOrWhiteFor (findColour (juce::TextEditor::backgroundColourId)));
    textEditor->setColour (juce::TextEditor::highlightedTextColourId,
                           ZanColourContrast::blackOrWhiteFor (findColour (juce::TextEditor::highlightColourId)));

    addAndMakeVisible (*textEditor);
    // Gives the editor its default font and colour before any text is added.
    Reset (true);
    showLinkTooltips = true;
    resized();
    // Listening to children as well lets mouseMove and mouseUp hear the editor and the pictures.
    addMouseListener (this, true);
}

ZanHtmlTextEdit::~ZanHtmlTextEdit()
{
    removeMouseListener (this);
    // Order matters: pictures go before the component they sit on, the viewport lets go of the
    // editor, and the overlay, a child of the editor, goes before the editor.
    images.clear();
    viewport.setViewedComponent (nullptr, false);
    touchOverlay.reset();
    textEditor.reset();
}

juce::Component* ZanHtmlTextEdit::getTextContent() const
{
    // The editor keeps its text in a child viewport; pictures go on the component that viewport
    // shows, or on the editor itself when there is none.
    for (auto* child : textEditor->getChildren())
        if (auto* inner = dynamic_cast<juce::Viewport*> (child))
            return inner->getViewedComponent();
    return textEditor.get();
}

void ZanHtmlTextEdit::Reset (bool resetFont)
{
    // Links and pictures belong to the text and go with it; the font state goes only when
    // resetFont is set.
    format.clearText();
    searchPosition = 0;
    lastSearchText.clear();
    links.clear();
    images.clear();
    textEditor->clear();
    textEditor->setCaretPosition (0);

    if (resetFont)
    {
        format.resetFont();
        doSetFont();
        textEditor->setColour (juce::TextEditor::textColourId, format.currentColour);
    }
}

void ZanHtmlTextEdit::applyStyle (const juce::String& fontName, float fontSize, int styleFlags, juce::Colour colour)
{
    auto font = fontFaces.makeFont (fontName, fontSize, styleFlags);

    // A typeface shipped among the resources wins over a system font of the same name.
    int size = 0;
    if (const char* data = ZanResources::getResource (fontName, size); data != nullptr && size > 0)
    {
        // One typeface per resource name, made on first use and kept for later runs.
        auto& typeface = resourceTypefaces[fontName];
        if (typeface == nullptr)
            typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        if (typeface != nullptr)
            font = juce::Font (typeface).withHeight (fontSize).withStyle (styleFlags);
    }

    textEditor->setFont (font);
    textEditor->setColour (juce::TextEditor::textColourId, colour);
}

void ZanHtmlTextEdit::doSetFont()
{
    // Keeps the editor's current text colour rather than the format's.
    format.textFontName = format.currentFontName;
    format.textFontSize = format.currentFontSize;
    format.textStyleFlags = format.styleFlags;
    applyStyle (format.textFontName, format.textFontSize, format.textStyleFlags,
                textEditor->findColour (juce::TextEditor::textColourId));
}

void ZanHtmlTextEdit::parseInlineStyle (const juce::String& style, bool saveCurrent)
{
    ZanHtmlMarkup::parseInlineStyle (style, saveCurrent, format);
    applyStyle (format.textFontName, format.textFontSize, format.textStyleFlags, format.textColour);
}

void ZanHtmlTextEdit::insertText (const juce::String& text)
{
    if (text.isEmpty())
        return;
    textEditor->moveCaretToEnd (false);
    textEditor->insertTextAtCaret (text);
}

void ZanHtmlTextEdit::placeImage (const ZanHtmlMarkup::Run& run)
{
    auto* picture = images.add (new juce::ImageComponent (run.imageName));
    picture->setImage (run.image);
    picture->setBounds (textEditor->getLeftIndent(), textEditor->getTextHeight() - 2 * run.lineHeight,
                        run.imageWidth, run.imageHeight);
    // Clicks pass through the picture to the text, so links and selection under it still work.
    picture->setInterceptsMouseClicks (false, false);
    getTextContent()->addAndMakeVisible (picture);
}

void ZanHtmlTextEdit::appendHtml (const juce::String& html)
{
    const auto result = ZanHtmlMarkup::read (html, format, imageLookup);

    for (const auto& run : result.runs)
    {
        // The editor inserts text in its current font and colour, so each run's style is set
        // before its text.
        applyStyle (run.fontName, run.fontSize, run.styleFlags, run.colour);
        if (run.kind == ZanHtmlMarkup::Run::Kind::image)
            placeImage (run);
        insertText (run.text);
    }

    // After the runs, the editor is left in the style the markup ended with.
    applyStyle (format.textFontName, format.textFontSize, format.textStyleFlags, format.textColour);

    for (const auto& link : result.links)
        links.add (link);

    // In mobile style resized gives the editor this height, so the outer viewport can scroll all
    // of it.
    contentHeight = textEditor->getTextHeight();
    if (mobileStyle)
        resized();
}

bool ZanHtmlTextEdit::searchAndHighlight (const juce::String& text)
{
    if (text.isEmpty())
    {
        searchPosition = 0;
        lastSearchText.clear();
        textEditor->setHighlightedRegion ({ 0, 0 });
        return false;
    }

    lastSearchText = text;
    const auto shown = textEditor->getText();
    // This check guarantees that the search from the start below finds a hit.
    if (! shown.containsIgnoreCase (text))
        return false;

    // Each search starts after the last hit and wraps around. With hits at 3 and 10 for "ab", it
    // goes 3, then 10, then back to 3.
    int index = shown.indexOfIgnoreCase (juce::jmax (0, searchPosition), text);
    if (index < 0)
    {
        searchPosition = 0;
        index = shown.indexOfIgnoreCase (0, text);
    }

    searchPosition = index + text.length();
    textEditor->setHighlightedRegion ({ index, index + text.length() });

    // Only a view on the screen can take the keyboard focus; the hit is highlighted either way.
    if (textEditor->isShowing())
        textEditor->grabKeyboardFocus();

    if (mobileStyle)
        viewport.setViewPosition (0, textEditor->getCaretRectangle().getY());

    return true;
}

const ZanHtmlTextEdit::HyperLink* ZanHtmlTextEdit::findLinkAt (juce::Point<int> position) const
{
    if (links.isEmpty())
        return nullptr;

    // A range includes its start and excludes its end, so the character right after a link is not
    // part of it.
    const int index = textEditor->getTextIndexAt (position);
    for (const auto& link : links)
        if (link.textRange.contains (index))
            return &link;
    return nullptr;
}

void ZanHtmlTextEdit::mouseMove (const juce::MouseEvent& e)
{
    // Leaving a link hides the tooltip; a link under the pointer sets the hand cursor again below.
    if (textEditor->getMouseCursor() != juce::MouseCursor (juce::MouseCursor::NormalCursor))
    {
        textEditor->setMouseCursor (juce::MouseCursor::NormalCursor);
        tooltipVisible = false;
        repaint();
    }

    const auto* link = findLinkAt (e.getEventRelativeTo (textEditor.get()).getPosition());
    if (link == nullptr)
        return;

    textEditor->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    if (ZanWebAddress::isWebAddress (link->linkTarget) && showLinkTooltips)
    {
        tooltipVisible = true;
        tooltipText = link->linkTarget;
        // The tooltip is as wide as its text in tooltipFont plus padding.
        tooltipWidth = (int) std::ceil (tooltipFont.getStringWidthFloat (tooltipText)) + tooltipPadding;
        // In this component's coordinates, below and to the right of the pointer;
        // paintOverChildren keeps it inside.
        tooltipPosition = e.getEventRelativeTo (this).getPosition() + juce::Point<int> (tooltipOffset, tooltipOffset);
        repaint();
    }
}

void ZanHtmlTextEdit::mouseUp (const juce::MouseEvent& e)
{
    // A drag scrolls the text (or selects it): letting go over a link is not a click on it.
    if (ZanClick::pointerMoved (e))
        return;

    if (const auto* link = findLinkAt (e.getEventRelativeTo (textEditor.get()).getPosition()))
        openLink (*link);
}

void ZanHtmlTextEdit::openLink (const HyperLink& link)
{
    // The target is copied because a reset from the callback clears links, which link refers into.
    const auto target = link.linkTarget;

    if (ZanWebAddress::isWebAddress (target))
    {
        if (openWebAddress)
            openWebAddress (target);
        return;
    }

    // Other addresses that name a web scheme are neither pages of ours nor safe to hand to the browser.
    if (target.startsWithIgnoreCase ("http"))
        return;

    if (onLinkClicked)
    {
        auto callback = onLinkClicked; // the page it loads may reset this view
        callback (target);
    }
}

bool ZanHtmlTextEdit::launchWebAddress (const juce::String& address)
{
    if (! ZanWebAddress::isWebAddress (address))
        return false;

    // The opener is started through a short-lived intermediate process that is reaped at once: the opener itself
    // then belongs to the system, and no finished child is left behind in the host for every link opened.
    const auto argument = address.toStdString();
    // The address was converted before forking, so the child only passes an existing buffer to
    // execlp.
    const pid_t intermediate = fork();
    if (intermediate < 0)
        return false;

    if (intermediate == 0)
    {
        const pid_t opener = fork();
        if (opener == 0)
        {
            // In the grandchild; exit code 127 means xdg-open could not be started.
            execlp ("xdg-open", "xdg-open", argument.c_str(), (char*) nullptr);
            _exit (127);
        }
        // The intermediate exits 1 when the second fork fails and 0 otherwise, without waiting for
        // the opener.
        _exit (opener < 0 ? 1 : 0);
    }

    int status = 0;
    // A wait cut short by a signal is retried; any other error gives false.
    while (waitpid (intermediate, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    // True means the opener was started, not that the address was opened.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

void ZanHtmlTextEdit::paintOverChildren (juce::Graphics& g)
{
    if (! tooltipVisible)
        return;

    // Keeps the tooltip inside the component: with width 300 and tooltip width 110, x 250 becomes
    // 190.
    tooltipPosition.x = juce::jmax (0, juce::jmin (tooltipPosition.x, getWidth() - tooltipWidth));
    tooltipPosition.y = juce::jmax (0, juce::jmin (tooltipPosition.y, getHeight() - tooltipHeight));

    const juce::Rectangle<int> area (tooltipPosition.x, tooltipPosition.y, tooltipWidth, tooltipHeight);
    g.setFont (tooltipFont);
    g.setColour (juce::Colours::beige);
    g.fillRoundedRectangle (area.toFloat(), 5.0f);
    g.setColour (juce::Colours::black);
    g.drawText (tooltipText, area, juce::Justification::centred, true);
}

void ZanHtmlTextEdit::resized()
{
    // In mobile style the editor is as tall as its text and the viewport scrolls it; otherwise it
    // fills the component.
    textEditor->setBounds (0, 0, getWidth(), mobileStyle ? contentHeight : getHeight());

    // The overlay exists only in mobile style.
    if (touchOverlay != nullptr)
    {
        touchOverlay->setBounds (textEditor->getBounds());
        viewport.setBounds (getLocalBounds());
    }
}

void ZanHtmlTextEdit::setMobileStyle (bool mobile)
{
    mobileStyle = mobile;

    if (mobile)
    {
        // An empty component on top of the editor, kept as large as the editor by resized.
        touchOverlay = std::make_unique<juce::Component>();
        textEditor->addAndMakeVisible (*touchOverlay);

        viewport.setViewedComponent (textEditor.get(), false);
        viewport.setScrollBarsShown (false, false, true, false);
        // Dragging anywhere scrolls the viewport.
        viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        addAndMakeVisible (viewport);
    }

    resized();
}

void ZanHtmlTextEdit::setVerticalScrollBar (bool show)
{
    // Only one scrollbar can show: the editor's in normal style, the viewport's in mobile style.
    textEditor->setScrollbarsShown (show && ! mobileStyle);
    viewport.setScrollBarsShown (show && mobileStyle, false, true, false);
}
