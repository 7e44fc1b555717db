/*
 * Tests of ZanHtmlTextEdit, which turns HTML into text in an inner text editor and keeps link
 * records, image child components, search highlighting, hover tooltips and a scrolling mobile
 * layout. The HtmlView fixture builds a 400x300 view whose openWebAddress and onLinkClicked
 * callbacks log into `opened` and `clicked`, and whose imageLookup knows only "pic.png". Clicks
 * and hovers are aimed by turning a link's text range into the centre of its first character and
 * building a mouse event on the inner text editor. One test puts a script named xdg-open first on
 * PATH so that launchWebAddress runs it, and then scans /proc for children left uncollected.
 */
#include "ZanHtmlTextEdit.h"
#include "widgets/WidgetTestHelpers.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

namespace
{
// Children of this process that have ended but were never collected, whose command name is one of `names`.
int countFinishedChildrenNamed (const juce::StringArray& names)
{
    // Each /proc/<pid>/stat reads "pid (comm) state ppid ...", so a process counts when its state
    // is "Z" and its parent is this process.
    int count = 0;
    const auto self = juce::String ((int) getpid());
    // Only the top level of /proc is walked; directories that are not processes have no stat file,
    // give too few fields and are passed over.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The name lies between the first "(" and the last ")", because a command name may itself
        // hold spaces or parentheses.
        const auto comm = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        // Splitting what follows the last ")" puts the state at index 0 and the parent pid at
        // index 1.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), true);
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self && names.contains (comm))
            ++count;
    }
    return count;
}

struct HtmlView : public ::testing::Test
{
    HtmlView()
    {
        view.setSize (400, 300);
        view.openWebAddress = [this] (const juce::String& address)
        {
            opened.add (address);
            return true;
        };
        view.onLinkClicked = [this] (const juce::String& target) { clicked.add (target); };
        // Only "pic.png" resolves, to a blank 60x40 image; any other source gets a default
        // ImageData, so those pictures are not found.
        view.imageLookup = [] (const juce::String& source)
        {
            if (source == "pic.png")
                return ZanHtmlMarkup::ImageData { true, juce::Image (juce::Image::RGB, 60, 40, true) };
            return ZanHtmlMarkup::ImageData();
        };
    }

    // Centre of the first character of a range, in the text editor's coordinates.
    juce::Point<int> pointOf (juce::Range<int> range)
    {
        // A one-character range is measured, so the point lands inside the link's first glyph even
        // when the link wraps onto more lines.
        const auto bounds = view.textEditor->getTextBounds ({ range.getStart(), range.getStart() + 1 });
        return bounds.getBounds().getCentre();
    }

    juce::MouseEvent eventAt (juce::Point<int> inTextEditor)
    {
        return WidgetTest::click (*view.textEditor, inTextEditor.toFloat());
    }

    ZanHtmlTextEdit view;
    juce::StringArray opened, clicked;
};
} // namespace

TEST_F (HtmlView, ShowsTheReadTextWithItsFontsAndKeepsLinksAndPictures)
{
    view.appendHtml ("<h2>Title</h2>Some <b>bold</b> text <a href=\"p.htm\">link</a><img src=\"pic.png\">");
    // Tags are dropped and the heading ends its own line; the two trailing newlines follow the
    // link and the picture.
    EXPECT_EQ (view.textEditor->getText(), juce::String ("Title\nSome bold text link\n\n"));
    EXPECT_EQ (view.links.size(), 1);
    ASSERT_EQ (view.images.size(), 1);
    EXPECT_EQ (view.images[0]->getName(), juce::String ("pic.png"));
    // The picture is placed as a child component at x 5, keeping the 60 px width of the looked-up
    // image.
    EXPECT_EQ (view.images[0]->getX(), 5);
    EXPECT_EQ (view.images[0]->getWidth(), 60);
    EXPECT_NE (view.images[0]->getParentComponent(), nullptr);
    // The insert position ends at the end of the text, so the next appendHtml continues after it.
    EXPECT_EQ (view.format.insertPosition, view.textEditor->getText().length());
    EXPECT_GT (view.contentHeight, 0);

    // Reset (true) empties the text, the link and image lists and puts the insert position back to
    // 0.
    view.Reset (true);
    EXPECT_TRUE (view.textEditor->getText().isEmpty());
    EXPECT_TRUE (view.links.isEmpty());
    EXPECT_TRUE (view.images.isEmpty());
    EXPECT_EQ (view.format.insertPosition, 0);
}

TEST_F (HtmlView, AppendKeepsTheFormerTextAndStyle)
{
    view.appendHtml ("<ol><li>one");
    view.appendHtml ("<li>two</ol>");
    // The list opened in the first call and closed in the second keeps counting, so list state
    // carries over from one appendHtml to the next.
    EXPECT_EQ (view.textEditor->getText(), juce::String ("\n  1. one\n  2. two\n"));
}

TEST_F (HtmlView, SearchStepsThroughHitsAndWrapsAround)
{
    view.appendHtml ("One two one TWO one");

    struct Step { const char* text; bool found; int start; int end; };
    // Each call goes on from the current selection and matches without regard to case: "ONE" finds
    // 16..19, and the next "one" wraps back to 0..3; after the miss, "two" is found from 0..3
    // onward at 4..7.
    const Step steps[] = {
        { "one", true, 0, 3 }, { "one", true, 8, 11 }, { "ONE", true, 16, 19 }, { "one", true, 0, 3 },
        { "missing", false, 0, 3 },  // no hit leaves the selection alone
        { "two", true, 4, 7 }, { "two", true, 12, 15 }, { "two", true, 4, 7 },
        { "", false, 0, 0 },
    };

    for (const auto& s : steps)
    {
        EXPECT_EQ (view.searchAndHighlight (s.text), s.found) << s.text;
        EXPECT_EQ (view.textEditor->getHighlightedRegion(), juce::Range<int> (s.start, s.end)) << s.text;
    }
    // An empty search returns false, clears the selection to 0..0 and forgets the last search
    // text.
    EXPECT_TRUE (view.lastSearchText.isEmpty());
}

TEST_F (HtmlView, ClicksOpenWebLinksInTheBrowserAndPagesThroughTheCallback)
{
    view.appendHtml ("<a href=\"help_eula.htm\">eula</a> plain "
                     "<a href=\"HTTPS://example.com/a?b=1&c=$(touch x)\" target=\"_blank\">web</a> "
                     "<a href=\"http:nothing\">odd</a>");
    ASSERT_EQ (view.links.size(), 3);

    view.mouseUp (eventAt (pointOf (view.links[0].textRange)));
    view.mouseUp (eventAt (pointOf (view.links[1].textRange)));
    view.mouseUp (eventAt (pointOf (view.links[2].textRange)));
    view.mouseUp (eventAt (pointOf ({ 6, 7 }))); // "plain" is no link

    // Only the relative page reaches onLinkClicked; "http:nothing" and the plain word reach
    // neither list.
    EXPECT_EQ (clicked, juce::StringArray ("help_eula.htm"));
    // The scheme is matched without regard to case, and the address reaches the opener exactly as
    // written, with its "&" and "$(...)".
    EXPECT_EQ (opened, juce::StringArray ("HTTPS://example.com/a?b=1&c=$(touch x)"));
}

TEST_F (HtmlView, TheSystemOpenerRefusesAnythingButWebAddresses)
{
    // Script and file schemes, a relative page, a scheme with no "//" and an empty string all
    // return false.
    for (const char* target : { "javascript:alert(1)", "file:///etc/passwd", "help.htm", "http:odd", "" })
        EXPECT_FALSE (ZanHtmlTextEdit::launchWebAddress (target)) << target;
}

TEST_F (HtmlView, TheSystemOpenerGetsTheAddressAndLeavesNoChildBehind)
{
    // A stand-in opener on the search path writes down what it was given.
    const auto folder = juce::File::createTempFile ("opener");
    ASSERT_TRUE (folder.createDirectory());
    const auto record = folder.getChildFile ("opened.txt");
    const auto opener = folder.getChildFile ("xdg-open");
    // The script writes its first argument to a .tmp file and renames it, so the test never reads
    // a record that is only half written.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.getFullPathName() + ".tmp\"\n"
                                         "mv \"" + record.getFullPathName() + ".tmp\" \"" + record.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The folder goes first on the search path so this script is found before any other xdg-open.
    setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const juce::String address ("https://example.com/a b?c=$(touch x)");
    EXPECT_TRUE (ZanHtmlTextEdit::launchWebAddress (address));
    // PATH is put back as soon as the call returns, before waiting for the record.
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return record.existsAsFile(); }));
    // The space and the "$(...)" arrive unchanged as one argument.
    EXPECT_EQ (record.loadFileAsString(), address);

    // Nothing is left to reap: every process started for the link has been collected or handed to the system.
    // (The framework starts children of its own, so only the ones the link could have left are looked for.)
    const auto ownName = juce::File ("/proc/self/comm").loadFileAsString().trim();
    // The test's own name is searched too, because a forked child keeps its parent's name until it
    // runs another program.
    EXPECT_EQ (countFinishedChildrenNamed ({ ownName, "xdg-open" }), 0);
    folder.deleteRecursively();
}

TEST_F (HtmlView, ReleasingADragOverALinkIsNoClick)
{
    for (const bool mobile : { true, false })
    {
        SCOPED_TRACE (mobile ? "mobile style" : "desktop style");
        view.setMobileStyle (mobile);
        view.Reset (true);
        view.links.clear();
        clicked.clear();
        view.appendHtml ("<a href=\"help_eula.htm\">licence</a>");
        ASSERT_EQ (view.links.size(), 1);

        const auto over = pointOf (view.links[0].textRange).toFloat();
        // A release 40 px below where the press began, over the same link, counts as a drag, and
        // no link is followed.
        view.mouseUp (WidgetTest::mouseEvent (*view.textEditor, over, over + juce::Point<float> (0.0f, 40.0f), true));
        EXPECT_TRUE (clicked.isEmpty());

        // A plain click on the same point does follow the link, in both styles.
        view.mouseUp (WidgetTest::click (*view.textEditor, over));
        EXPECT_EQ (clicked, juce::StringArray ("help_eula.htm"));
    }
}

TEST_F (HtmlView, HoverOverAWebLinkShowsItsAddressInsideTheView)
{
    view.appendHtml ("<a href=\"page.htm\">page</a> <a href=\"http://example.com/\">web</a>");
    const auto web = pointOf (view.links[1].textRange);

    // A page link gets the pointing hand but no tooltip; only web addresses are shown.
    view.mouseMove (eventAt (pointOf (view.links[0].textRange)));
    EXPECT_FALSE (view.tooltipVisible);
    EXPECT_EQ (view.textEditor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    view.mouseMove (eventAt (web));
    ASSERT_TRUE (view.tooltipVisible);
    EXPECT_EQ (view.tooltipText, juce::String ("http://example.com/"));
    // The tooltip sits 15 px right of and 15 px below the pointer.
    EXPECT_EQ (view.tooltipPosition, web + juce::Point<int> (15, 15));

    const auto image = WidgetTest::paint (view);
    // A point 3 px in and 12 px down lies inside the tooltip box, which is painted beige.
    const auto inside = view.tooltipPosition + juce::Point<int> (3, 12);
    EXPECT_EQ (image.getPixelAt (inside.x, inside.y), juce::Colours::beige);

    // Near the corner the tooltip is kept inside the view.
    view.tooltipPosition = { 390, 295 };
    WidgetTest::paint (view);
    // Painting moves the tooltip back inside the view: its width is tooltipWidth and its height
    // 25, so it ends at x 400 - tooltipWidth, y 275.
    EXPECT_EQ (view.tooltipPosition, juce::Point<int> (400 - view.tooltipWidth, 300 - 25));

    // The point (390, 290) lies on no text, so the tooltip hides and the cursor goes back to
    // normal.
    view.mouseMove (eventAt ({ 390, 290 }));
    EXPECT_FALSE (view.tooltipVisible);
    EXPECT_EQ (view.textEditor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // With showLinkTooltips off, even a web link shows no tooltip.
    view.showLinkTooltips = false;
    view.mouseMove (eventAt (web));
    EXPECT_FALSE (view.tooltipVisible);
}

TEST_F (HtmlView, MobileStyleScrollsTheWholeTextInAViewport)
{
    view.setMobileStyle (true);
    juce::String html;
    for (int i = 0; i < 60; ++i)
        html << "line " << i << "<br>";
    html << "needle";
    view.appendHtml (html);

    // The text editor grows to the full text height and the viewport, filling the view, scrolls
    // it.
    EXPECT_EQ (view.textEditor->getHeight(), view.contentHeight);
    EXPECT_GT (view.contentHeight, view.getHeight());
    EXPECT_EQ (view.viewport.getBounds(), view.getLocalBounds());
    ASSERT_NE (view.touchOverlay, nullptr);
    // The touch overlay covers exactly the text editor, so touches land on it across the whole
    // text.
    EXPECT_EQ (view.touchOverlay->getBounds(), view.textEditor->getBounds());

    EXPECT_TRUE (view.searchAndHighlight ("needle"));
    // Finding text below the visible part scrolls the viewport down to it.
    EXPECT_GT (view.viewport.getViewPositionY(), 0);
}

// The markup's default face is not on every system: bold and italic runs must still be drawn in faces that are
// bold and italic (or slanted), of a family the system has.
TEST_F (HtmlView, BoldAndItalicRunsAreShownInFacesThatAreBoldAndItalic)
{
    struct Case { const char* html; bool bold, italic; };
    for (auto c : { Case { "plain", false, false }, Case { "<b>bold", true, false }, Case { "<strong>bold", true, false },
                    Case { "<i>italic", false, true }, Case { "<em>italic", false, true },
                    Case { "<b><i>both", true, true }, Case { "<b><i>x</i>y", true, false } })
    {
        view.Reset (true);
        view.appendHtml (c.html);
        // The editor's current font is that of the last run, so "<b><i>x</i>y" is checked on "y":
        // bold but not italic.
        const auto typeface = view.textEditor->getFont().getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << c.html;
        // The face must come from an installed family, not just carry the markup's family name.
        EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (typeface->getName())) << c.html;
        const auto style = typeface->getStyle();
        EXPECT_EQ (style.containsWholeWordIgnoreCase ("Bold"), c.bold) << c.html << ": " << style;
        // A slanted face marked "Oblique" counts as italic.
        EXPECT_EQ (style.containsWholeWordIgnoreCase ("Italic") || style.containsWholeWordIgnoreCase ("Oblique"), c.italic)
            << c.html << ": " << style;
    }
}
