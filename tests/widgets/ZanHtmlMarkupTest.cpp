/*
 * Tests ZanHtmlMarkup::read, which turns HTML into styled runs, link ranges and image runs. It
 * uses a FormatState that carries across calls and a lookup that supplies pictures; getText joins
 * the runs into the shown text. The cases cover entities and whitespace folding, the line breaks
 * of paragraphs, headings and lists, style tags, link targets and ranges, image sizing, state
 * carried between reads, attribute and colour parsing, and the limits findImage puts on picture
 * paths.
 */
#include "ZanHtmlMarkup.h"

#include <gtest/gtest.h>

namespace
{
using namespace ZanHtmlMarkup;

// A lookup that knows one 40 x 20 picture, one empty one and nothing else.
ImageData testPictures (const juce::String& source)
{
    // Three answers: found with a picture, found with a null image, and not found (the default
    // ImageData).
    if (source == "pic.png")
        return { true, juce::Image (juce::Image::ARGB, 40, 20, true) };
    if (source == "broken.png")
        return { true, juce::Image() };
    return {};
}

Result readFresh (const juce::String& html)
{
    FormatState state;
    // A new state for each call, so list counters and styles never leak between cases.
    return read (html, state, testPictures);
}

// The run holding the first occurrence of `text`.
const Run* runWith (const Result& result, const juce::String& text)
{
    // Returns nullptr when no run has the text; callers assert on that before using the run.
    for (const auto& run : result.runs)
        if (run.text.contains (text))
            return &run;
    return nullptr;
}
} // namespace

TEST (ZanHtmlMarkup, MarkupGivesTheShownText)
{
    struct Case { const char* html; const char* shown; };
    // &copy;, &#0; and an overflowing number show nothing. Outside pre, tabs vanish and newlines
    // fold into one blank. Inside pre, line breaks and spaces are kept. A tag or entity left
    // unfinished at the end shows nothing. A comment ends only at "-->", even if ">" appears
    // inside it. An unknown picture is shown as a bracketed notice.
    const Case cases[] = {
        { "&lt;b&gt;", "<b>" },
        { "x&copy;y", "xy" },
        { "&#65;&#0;&#99999999999;&#x41;", "A" },
        { "&amp;&quot;&nbsp;", "&\" " },
        // A blank after what an entity shows is kept; two still fold; a non-breaking space folds nothing.
        { "<p><a href=\"help.htm\">&laquo; Back</a></p>", "\n\u00ab Back\n" },
        { "Next &raquo;", "Next \u00bb" },
        { "&lt; b &gt;", "< b >" },
        { "&#65;  B", "A B" },
        { "a&nbsp; b", "a  b" },
        { "a  b", "a b" },
        { " \n a", "a" },
        { "a\nb", "a b" },
        { "a\r\nb", "a b" },
        { "a<br>   b", "a\nb" },
        { "a\tb", "ab" },
        { "<pre>a\n\tb  c</pre>d", "a\n   b  cd" },
        { "<pre>x</PRE>", "x" },
        { "<ol><li>x<li>y</ol>", "\n  1. x\n  2. y\n" },
        { "<ul><li>x</ul>", "\n  - x\n" },
        { "<h2>T</h2>", "T\n" },
        { "<p>a</p>", "\na\n" },
        { "a<!-- x > y -->b", "ab" },
        { "a<unknown attr=\"1\">b", "ab" },
        { "pending<b", "pending" },
        { "pending&amp", "pending" },
        { "<img src=\"missing.png\">", "[NOT FOUND: missing.png]\n" },
    };

    // Read through fromUTF8 so that « and » compare correctly.
    for (const auto& c : cases)
        EXPECT_EQ (readFresh (juce::String::fromUTF8 (c.html)).getText(), juce::String::fromUTF8 (c.shown)) << c.html;
}

// A heading stands a blank line below the text above it, like a paragraph, and its own text follows on the next
// line: the line feed a paragraph or list item starts with is left out after a heading.
TEST (ZanHtmlMarkup, HeadingsStandApartFromTheTextAboveAndOnTopOfTheirOwn)
{
    struct Case { const char* html; const char* shown; };
    const Case cases[] = {
        { "<p>Intro.</p>\n<h4>Title</h4>\n<p>Body.</p>", "\nIntro.\n\nTitle\nBody.\n" },
        { "<p>One.</p>\n<p>Two.</p>", "\nOne.\n\nTwo.\n" },
        { "<h1>Top</h1>\n<p>Text.</p>", "Top\nText.\n" },
        { "<html>\n<body>\n<h1>Top</h1>", "Top\n" },
        { "<ul><li>x</li></ul>\n<h4>List</h4>\n<ul><li>y</li><li>z</li></ul>", "\n  - x\n\nList\n  - y\n  - z\n" },
        { "<h4>Steps</h4><ol><li>a</ol>", "Steps\n  1. a\n" },
        { "a<br><br><h4>T</h4>b", "a\n\nT\nb" },
        { "<h2>T</h2>y", "T\ny" },
        { "<h1>A</h1><h4>B</h4><p>c</p>", "A\n\nB\nc\n" },
        { "<h4>T</h4><br>x", "T\n\nx" },
    };

    for (const auto& c : cases)
    {
        FormatState state;
        const auto result = read (c.html, state, testPictures);
        EXPECT_EQ (result.getText(), juce::String (c.shown)) << c.html;
        // insertPosition must end equal to the shown length, counting every line feed the layout
        // added.
        EXPECT_EQ (state.insertPosition, result.getText().length()) << c.html;
    }

    // The line state carries over to the next reading of the same text, and a new text starts afresh.
    FormatState state;
    auto text = read ("<p>Intro.</p>", state, testPictures).getText();
    // The state remembers that a paragraph ended, so the heading read next still gets its blank
    // line before it.
    text += read ("<h4>Next</h4><p>Body</p>", state, testPictures).getText();
    EXPECT_EQ (text, juce::String ("\nIntro.\n\nNext\nBody\n"));
    // clearText resets the line state, so a heading at the top again gets no leading line feed.
    state.clearText();
    EXPECT_EQ (read ("<h4>Top</h4>", state, testPictures).getText(), juce::String ("Top\n"));
}

TEST (ZanHtmlMarkup, InsertPositionCountsShownCharacters)
{
    // Folding, tabs in pre, entities that show nothing, list numbers and image line feeds must all
    // be counted in the shown characters.
    for (const char* html : { "a  b<br>c", "<pre>\tx</pre>", "&lt;&copy;&#65;", "<ol><li>x</ol>", "<img src=\"pic.png\">" })
    {
        FormatState state;
        const auto result = read (html, state, testPictures);
        EXPECT_EQ (state.insertPosition, result.getText().length()) << html;
    }
}

TEST (ZanHtmlMarkup, TagsSetTheStyleOfTheirRuns)
{
    struct Case { const char* html; const char* text; float size; int flags; juce::uint32 colour; const char* font; };
    // Runs default to 18 px, white and Verdana. h1, h2 and h4 give 36, 32 and 24. small and big
    // scale 18 by 0.75 and 1.25 (13.5 and 22.5). A stray closing tag changes nothing. Links add
    // underline and their own colour. Inline style sets size, colour, weight, family (with quotes
    // stripped) and underline, and each style ends with its tag.
    const Case cases[] = {
        { "<b>x<i>y</i>z</b>", "x", 18.0f, boldBit, 0xffffffff, "Verdana" },
        { "<b>x<i>y</i>z</b>", "y", 18.0f, boldBit | italicBit, 0xffffffff, "Verdana" },
        { "<b>x<i>y</i>z</b>", "z", 18.0f, boldBit, 0xffffffff, "Verdana" },
        { "</i>x", "x", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<I>x", "x", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<u>x</u>", "x", 18.0f, underlineBit, 0xffffffff, "Verdana" },
        { "<font size=\"24\" color=\"#ff0000\">x</font>y", "x", 24.0f, 0, 0xffff0000, "Verdana" },
        { "<font size=\"24\" color=\"#ff0000\">x</font>y", "y", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<font face=\"Arial\">x</font>", "x", 18.0f, 0, 0xffffffff, "Arial" },
        { "<h1>x</h1>", "x", 36.0f, 0, 0xffffffff, "Verdana" },
        { "<h2>x</h2>", "x", 32.0f, 0, 0xffffffff, "Verdana" },
        { "<H4>x</h4>", "x", 24.0f, 0, 0xffffffff, "Verdana" },
        // The level comes from the tag's name, whatever its attributes end with.
        { "<h4 class=\"a1\">x</h4>", "x", 24.0f, 0, 0xffffffff, "Verdana" },
        { "<h1 id=\"s3\">x</h1>", "x", 36.0f, 0, 0xffffffff, "Verdana" },
        { "<hr width=\"100\">x", "x", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<h2>x</h2>y", "y", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<small>x</small>y", "x", 13.5f, 0, 0xffffffff, "Verdana" },
        { "<big>x</big>y", "x", 22.5f, 0, 0xffffffff, "Verdana" },
        { "<big>x</big>y", "y", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<a href=\"p.htm\">x</a>y", "x", 18.0f, underlineBit, 0xffffff00, "Verdana" },
        { "<a href=\"p.htm\">x</a>y", "y", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<span style=\"font-size: 30px; color: #00ff00; font-weight: bold\">x</span>y", "x", 30.0f, boldBit, 0xff00ff00, "Verdana" },
        { "<span style=\"font-size: 30px; color: #00ff00; font-weight: bold\">x</span>y", "y", 18.0f, 0, 0xffffffff, "Verdana" },
        { "<p style=\"font-family: 'Courier New'; text-decoration: underline\">x", "x", 18.0f, underlineBit, 0xffffffff, "Courier New" },
    };

    for (const auto& c : cases)
    {
        const auto result = readFresh (c.html);
        const auto* run = runWith (result, c.text);
        ASSERT_NE (run, nullptr) << c.html;
        EXPECT_FLOAT_EQ (run->fontSize, c.size) << c.html << " / " << c.text;
        EXPECT_EQ (run->styleFlags, c.flags) << c.html << " / " << c.text;
        EXPECT_EQ (run->colour.getARGB(), c.colour) << c.html << " / " << c.text;
        EXPECT_EQ (run->fontName, juce::String (c.font)) << c.html << " / " << c.text;
    }
}

TEST (ZanHtmlMarkup, PreformattedTextIsMonospacedAndTheFormerFontReturns)
{
    // pre switches to the default monospaced font at 12 px, and after </PRE> the Arial face and 18
    // px size come back.
    const auto result = readFresh ("<font face=\"Arial\">a<pre>b</PRE>c");
    ASSERT_NE (runWith (result, "b"), nullptr);
    EXPECT_EQ (runWith (result, "b")->fontName, juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (runWith (result, "b")->fontSize, 12.0f);
    EXPECT_EQ (runWith (result, "c")->fontName, juce::String ("Arial"));
    EXPECT_FLOAT_EQ (runWith (result, "c")->fontSize, 18.0f);
}

TEST (ZanHtmlMarkup, LinksCarryTheirTargetAndRange)
{
    struct ExpectedLink { const char* target; int start; int end; };
    struct Case { const char* html; std::vector<ExpectedLink> links; };
    // Ranges count shown characters: in "ab <a…>cd" the link covers 3 to 5. The target may be in
    // double quotes, single quotes or bare, and it ends where its value ends. An anchor without
    // href adds no link.
    const Case cases[] = {
        { "<a href=\"help_eula.htm\">EULA</a>", { { "help_eula.htm", 0, 4 } } },
        { "ab <a HREF=\"x.htm\">cd</a>", { { "x.htm", 3, 5 } } },
        // Attributes after href are not part of the target.
        { "<a href=\"http://example.com/\" target=\"_blank\">W</a>", { { "http://example.com/", 0, 1 } } },
        { "<a href='single.htm' title='t'>S</a>", { { "single.htm", 0, 1 } } },
        { "<a href=bare.htm class=x>B</a>", { { "bare.htm", 0, 1 } } },
        // An anchor without a target does not repeat the link before it.
        { "<a href=\"a.htm\">A</a> <a name=\"n\">B</a>", { { "a.htm", 0, 1 } } },
        { "</a>x", {} },
        // An entity that shows nothing does not shift the link.
        { "x&copy;<a href=\"p\">L</a>", { { "p", 1, 2 } } },
        { "&lt;<a href=\"p\">L</a>", { { "p", 1, 2 } } },
    };

    for (const auto& c : cases)
    {
        const auto result = readFresh (c.html);
        ASSERT_EQ (result.links.size(), c.links.size()) << c.html;
        for (size_t i = 0; i < c.links.size(); ++i)
        {
            EXPECT_EQ (result.links[i].linkTarget, juce::String (c.links[i].target)) << c.html;
            EXPECT_EQ (result.links[i].textRange, juce::Range<int> (c.links[i].start, c.links[i].end)) << c.html;
        }
    }
}

TEST (ZanHtmlMarkup, PicturesMakeRoomInLinesOfTheCurrentFont)
{
    struct Case { const char* html; bool image; int width; int height; int lineFeeds; };
    // Line feeds are the picture height over the font size, rounded; with width 4 the height is 2,
    // and 2 / 18 rounds to 0. A given width scales the height in proportion, and a width of 0 is
    // ignored. Font size 0 gives 20 line feeds, as if the font were one pixel high.
    const Case cases[] = {
        { "<img src=\"pic.png\">", true, 40, 20, 1 },              // 20 / 18 rounds to 1
        { "<img src=\"pic.png\" width=\"80\">", true, 80, 40, 2 },  // 40 / 18 rounds to 2
        { "<img src=\"pic.png\" width=\"0\">", true, 40, 20, 1 },
        { "<img src=\"pic.png\" width=\"4\">", true, 4, 2, 0 },
        { "<font size=\"40\"><img src=\"pic.png\">", true, 40, 20, 1 },  // 0.5 rounds away from zero
        { "<font size=\"0\"><img src=\"pic.png\">", true, 40, 20, 20 },  // a sub-pixel font never divides by zero
        { "<img src=\"broken.png\" width=\"10\">", true, 10, 0, 0 },     // no size: no proportions to divide by
    };

    for (const auto& c : cases)
    {
        const auto result = readFresh (c.html);
        const ZanHtmlMarkup::Run* image = nullptr;
        for (const auto& run : result.runs)
            if (run.kind == ZanHtmlMarkup::Run::Kind::image)
                image = &run;

        // Asserted first because the checks below dereference image.
        ASSERT_EQ (image != nullptr, c.image) << c.html;
        // The run's imageName is the src value as written.
        EXPECT_EQ (image->imageName, juce::String (c.html).fromFirstOccurrenceOf ("src=\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
        EXPECT_EQ (image->imageWidth, c.width) << c.html;
        EXPECT_EQ (image->imageHeight, c.height) << c.html;
        EXPECT_EQ (image->text, juce::String::repeatedString ("\n", c.lineFeeds)) << c.html;
    }
}

TEST (ZanHtmlMarkup, StateCarriesOverUntilReset)
{
    FormatState state;
    // An ordered list's counter and the open bold tag both carry into the next read, so the item
    // is numbered 2 and is bold.
    read ("<b><ol><li>a", state, testPictures);
    const auto next = read ("<li>b", state, testPictures);
    EXPECT_EQ (next.getText(), juce::String ("\n  2. b"));
    EXPECT_EQ (next.runs.front().styleFlags, (int) boldBit);

    // resetFont clears the style flags; the text read afterwards is plain.
    state.resetFont();
    EXPECT_EQ (read ("c", state, testPictures).runs.front().styleFlags, 0);
}

TEST (ZanHtmlMarkup, AttributeAndColourValues)
{
    struct Case { const char* tag; const char* name; const char* value; };
    // The name must match a whole attribute, so data-src is not src. Case and spaces around '=' do
    // not matter, and a missing or empty value gives an empty string.
    for (auto c : { Case { "a href=\"x\" title=\"y\"", "href", "x" }, Case { "img data-src=\"no\" src=\"yes\"", "src", "yes" },
                    Case { "font SIZE = \"5\"", "size", "5" }, Case { "a name=\"n\"", "href", "" }, Case { "a href=", "href", "" } })
        EXPECT_EQ (attributeValue (c.tag, c.name), juce::String (c.value)) << c.tag;

    // The '#' is optional and the result is opaque; an empty value gives opaque black.
    EXPECT_EQ (colourValue ("#ff0000").getARGB(), 0xffff0000u);
    EXPECT_EQ (colourValue ("00ff00").getARGB(), 0xff00ff00u);
    EXPECT_EQ (colourValue ("").getARGB(), 0xff000000u);
}

TEST (ZanHtmlMarkup, PicturesOutsideTheResourcesComeOnlyFromBelowTheWorkingFolderEachUnderItsName)
{
    // The temporary file name is only used as a folder path, and createDirectory creates work and
    // sub together.
    const auto root = juce::File::createTempFile ("pictures");
    const auto work = root.getChildFile ("work");
    ASSERT_TRUE (work.getChildFile ("sub").createDirectory());

    const auto writePng = [] (const juce::File& file, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file.replaceWithData (out.getData(), out.getDataSize());
    };
    ASSERT_TRUE (writePng (work.getChildFile ("sub/first.png"), 10, 5));
    ASSERT_TRUE (writePng (work.getChildFile ("second.png"), 30, 7));
    ASSERT_TRUE (writePng (root.getChildFile ("outside.png"), 4, 4));
    // Creates work/link.png as a link to the picture outside work; findImage must refuse it.
    ASSERT_TRUE (root.getChildFile ("outside.png").createSymbolicLink (work.getChildFile ("link.png"), true));

    const auto previous = juce::File::getCurrentWorkingDirectory();
    // findImage resolves relative paths from the current working directory, which is restored at
    // the end.
    ASSERT_TRUE (work.setAsCurrentWorkingDirectory());

    struct Case { const char* source; bool found; int width; };
    // Paths below work are found with their own size, and a repeated name gives the same picture
    // again. "..", a link out of work and a missing file are all refused with an empty image.
    for (auto c : { Case { "sub/first.png", true, 10 }, Case { "second.png", true, 30 }, Case { "sub/first.png", true, 10 },
                    Case { "../outside.png", false, 0 }, Case { "sub/../../outside.png", false, 0 },
                    Case { "link.png", false, 0 }, Case { "missing.png", false, 0 } })
    {
        const auto data = ZanHtmlMarkup::findImage (c.source);
        EXPECT_EQ (data.found, c.found) << c.source;
        EXPECT_EQ (data.image.getWidth(), c.width) << c.source;
    }
    // An absolute path outside work is refused as well.
    const auto absolute = ZanHtmlMarkup::findImage (root.getChildFile ("outside.png").getFullPathName());
    EXPECT_FALSE (absolute.found);

    previous.setAsCurrentWorkingDirectory();
    root.deleteRecursively();
}
