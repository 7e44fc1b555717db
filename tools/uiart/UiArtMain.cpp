// corvala-ui-art: draws the pictures the editor's panels use (round icon buttons, the panel background and the
// keyboard button strip) and writes them as PNG files into a folder, normally Source/Resources.

#include "../common/PngFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace
{
// The palette of the panels: warm dark plates, cream engraving, amber light.
const juce::Colour plateTop { 0xff3d3530 };
const juce::Colour plateBottom { 0xff1b1714 };
const juce::Colour plateRim { 0xff75634f };
const juce::Colour engraving { 0xffeee0c8 };
const juce::Colour amber { 0xfff0a848 };

// Every glyph below is drawn in fixed coordinates for this 72-pixel square, centred on 36, so a
// different size would leave them off-centre unless their numbers were scaled too.
constexpr int iconSize = 72;

/** A round button plate with a soft top light, on which an icon glyph is drawn. */
void drawPlate (juce::Graphics& g, float size)
{
    // The disk is inset by 2 pixels so that the 2-pixel rim and the dark ring drawn 1 pixel
    // further out still fall inside the image.
    const juce::Rectangle<float> disk (2.0f, 2.0f, size - 4.0f, size - 4.0f);
    g.setGradientFill (juce::ColourGradient (plateTop, size * 0.5f, 2.0f, plateBottom, size * 0.5f, size - 2.0f, false));
    g.fillEllipse (disk);

    // The top light fades from 10% white at y = 4 to transparent at 55% of the height, on a disk
    // shrunk by 3 so it stays inside the rim.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), size * 0.5f, 4.0f,
                                             juce::Colours::transparentWhite, size * 0.5f, size * 0.55f, false));
    g.fillEllipse (disk.reduced (3.0f));

    // The rims are drawn after both fills so they cover the fills' soft edges.
    g.setColour (plateRim);
    g.drawEllipse (disk, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (disk.expanded (1.0f), 1.0f);
}

void strokeGlyph (juce::Graphics& g, const juce::Path& p, float thickness)
{
    g.setColour (engraving);
    // Round caps and joins let line ends and corners look engraved rather than cut.
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path menuGlyph()
{
    juce::Path p;
    for (int i = 0; i < 3; ++i)
    {
        const auto y = 25.0f + 11.0f * (float) i;
        p.startNewSubPath (22.0f, y);
        p.lineTo (50.0f, y);
    }
    return p;
}

juce::Path plusGlyph()
{
    juce::Path p;
    p.startNewSubPath (36.0f, 21.0f);
    p.lineTo (36.0f, 51.0f);
    p.startNewSubPath (21.0f, 36.0f);
    p.lineTo (51.0f, 36.0f);
    return p;
}

juce::Path chevronGlyph (bool pointsRight)
{
    juce::Path p;
    // The two directions mirror each other about x = 36: the tip is 9 pixels from the centre (45
    // or 27) and the back is 5 pixels on the other side (31 or 41).
    const auto tip = pointsRight ? 45.0f : 27.0f;
    const auto back = pointsRight ? 31.0f : 41.0f;
    p.startNewSubPath (back, 21.0f);
    p.lineTo (tip, 36.0f);
    p.lineTo (back, 51.0f);
    return p;
}

juce::Path crossGlyph()
{
    juce::Path p;
    p.startNewSubPath (25.0f, 25.0f);
    p.lineTo (47.0f, 47.0f);
    p.startNewSubPath (47.0f, 25.0f);
    p.lineTo (25.0f, 47.0f);
    return p;
}

juce::Path searchGlyph()
{
    juce::Path p;
    // The lens is centred at (32, 31) with radius 11, and the handle runs diagonally from near its
    // lower right edge.
    p.addEllipse (21.0f, 20.0f, 22.0f, 22.0f);
    p.startNewSubPath (40.0f, 39.0f);
    p.lineTo (51.0f, 50.0f);
    return p;
}

juce::Path binGlyph()
{
    juce::Path p;
    // The lid line, the handle above it, the tapering body and two slightly slanted ribs are each
    // separate subpaths, so no stroke joins them.
    p.startNewSubPath (22.0f, 26.0f);
    p.lineTo (50.0f, 26.0f);
    p.startNewSubPath (31.0f, 26.0f);
    p.lineTo (32.0f, 20.0f);
    p.lineTo (40.0f, 20.0f);
    p.lineTo (41.0f, 26.0f);
    p.startNewSubPath (26.0f, 30.0f);
    p.lineTo (28.0f, 52.0f);
    p.lineTo (44.0f, 52.0f);
    p.lineTo (46.0f, 30.0f);
    p.startNewSubPath (33.0f, 33.0f);
    p.lineTo (33.5f, 47.0f);
    p.startNewSubPath (39.0f, 33.0f);
    p.lineTo (38.5f, 47.0f);
    return p;
}

juce::Path questionGlyph()
{
    juce::Path p;
    // Only the hook is a path; helpIcon fills the dot below its end at (36, 42), centred on the
    // same x.
    p.startNewSubPath (28.0f, 28.0f);
    p.cubicTo (28.0f, 18.0f, 45.0f, 18.0f, 45.0f, 28.0f);
    p.cubicTo (45.0f, 34.0f, 36.0f, 35.0f, 36.0f, 42.0f);
    return p;
}

/** A cog: teeth around a ring, with a hole in the middle. */
juce::Path gearShape (float cx, float cy, float outer, float inner, float hole, int teeth)
{
    juce::Path p;
    bool first = true;
    // Each tooth has one step of angle. With 8 teeth the step is 45 degrees: the flank rises from
    // inner at -11.25 degrees to outer at -7.2, the top runs to +7.2, the flank falls to +11.25,
    // and the gap runs along the inner radius to +33.75, where the next tooth's flank begins.
    const auto step = juce::MathConstants<float>::twoPi / (float) teeth;
    for (int i = 0; i < teeth; ++i)
    {
        const auto a = step * (float) i;
        const auto points = { std::pair<float, float> { a - step * 0.25f, inner }, { a - step * 0.16f, outer },
                              { a + step * 0.16f, outer }, { a + step * 0.25f, inner },
                              { a + step * 0.75f, inner } };
        for (auto [angle, radius] : points)
        {
            // Angle 0 points straight up, because x uses the sine and y subtracts the cosine, so
            // the teeth advance clockwise on screen.
            const juce::Point<float> pt (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            // Only the very first point opens the subpath; every later point, across all teeth,
            // extends the same outline.
            first = false;
        }
    }
    p.closeSubPath();
    p.addEllipse (cx - hole, cy - hole, 2.0f * hole, 2.0f * hole);
    // With even-odd filling the hole subpath is left unfilled, whichever direction it winds
    // relative to the outline.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Image drawIcon (const std::function<void (juce::Graphics&)>& glyph)
{
    // The image starts fully transparent, so the corners outside the round plate stay transparent
    // in the PNG.
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (image);
    drawPlate (g, (float) iconSize);
    glyph (g);
    return image;
}

juce::Image strokedIcon (const juce::Path& p)
{
    // The path is captured by value, and every stroked icon uses the same 5-pixel line.
    return drawIcon ([p] (juce::Graphics& g) { strokeGlyph (g, p, 5.0f); });
}

juce::Image helpIcon()
{
    return drawIcon ([] (juce::Graphics& g)
    {
        strokeGlyph (g, questionGlyph(), 5.0f);
        g.fillEllipse (33.0f, 47.0f, 6.0f, 6.0f);
    });
}

juce::Image settingsIcon()
{
    return drawIcon ([] (juce::Graphics& g)
    {
        g.setColour (engraving);
        g.fillPath (gearShape (36.0f, 36.0f, 18.0f, 13.0f, 6.0f, 8));
    });
}

/** The background of every panel: a dark warm plate, a darker header strip and an amber hairline under it. The
    gradients are dithered with a fixed 4 x 4 pattern: no banding, and the picture stays small. */
juce::Image panelBackground()
{
    constexpr int w = 1024, h = 512, header = 72;
    const juce::Colour top (0xff2a2420), bottom (0xff14110f), headerTop (0xff221d1a), headerBottom (0xff110e0c);
    // Each entry from 0 to 15 becomes a threshold from 1/32 to 31/32 below, offset per pixel by
    // its position in a 4 x 4 tile.
    static constexpr int bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };

    // The raw bitmap access is confined to the inner block, which ends before a Graphics draws the
    // hairline on the same image.
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
        {
            const auto from = y < header ? headerTop : top;
            const auto to = y < header ? headerBottom : bottom;
            // The header grades from 0 to just below 1 over its 72 rows. The body uses y / h, so
            // it starts at 72 / 512, about 0.14, as if its gradient ran behind the header.
            const auto t = y < header ? (float) y / (float) header : (float) y / (float) h;
            const float channels[3] = { juce::jmap (t, (float) from.getRed(), (float) to.getRed()),
                                        juce::jmap (t, (float) from.getGreen(), (float) to.getGreen()),
                                        juce::jmap (t, (float) from.getBlue(), (float) to.getBlue()) };
            for (int x = 0; x < w; ++x)
            {
                // Adding the threshold before flooring spreads the fraction over the tile: a
                // channel value of 40.5 becomes 41 in the 8 cells whose threshold is at least 0.5,
                // and 40 in the other 8.
                const auto threshold = ((float) bayer[y & 3][x & 3] + 0.5f) / 16.0f;
                juce::uint8 c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = (juce::uint8) juce::jlimit (0, 255, (int) std::floor (channels[k] + threshold));
                pixels.setPixelColour (x, y, juce::Colour (c[0], c[1], c[2]));
            }
        }
    }

    juce::Graphics g (image);
    // One amber row sits directly under the header, followed by two rows of half-black shadow.
    g.setColour (amber.withAlpha (0.55f));
    g.fillRect (0, header, w, 1);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (0, header + 1, w, 2);
    return image;
}

/** Two frames of a keyboard button, off above on: a small keyboard drawing on a plate that lights up when on. */
juce::Image keyboardStrip()
{
    // Two 40-row frames are stacked: off in rows 0 to 39, and on in rows 40 to 79.
    constexpr int w = 128, frameHeight = 40;
    juce::Image image (juce::Image::ARGB, w, 2 * frameHeight, true);
    juce::Graphics g (image);
    for (int frame = 0; frame < 2; ++frame)
    {
        const auto top = (float) (frame * frameHeight);
        const juce::Rectangle<float> plate (2.0f, top + 2.0f, (float) w - 4.0f, (float) frameHeight - 4.0f);
        g.setGradientFill (juce::ColourGradient (plateTop, 0.0f, plate.getY(), plateBottom, 0.0f, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 6.0f);
        // Frame 1 is the lit state, with an amber rim and brighter amber keys.
        g.setColour (frame == 1 ? amber : plateRim);
        g.drawRoundedRectangle (plate, 6.0f, 2.0f);

        // The 80-pixel strip holds eight 10-pixel white keys. The lines at k = 1 to 7 divide them,
        // and black keys straddle boundaries 1, 2, 4, 5 and 6, giving the grouping of two and
        // three.
        const juce::Rectangle<float> keys (24.0f, top + 10.0f, 80.0f, 20.0f);
        g.setColour (frame == 1 ? amber.brighter (0.4f) : engraving);
        g.fillRect (keys);
        g.setColour (plateBottom);
        for (int k = 1; k < 8; ++k)
            g.fillRect (keys.getX() + 10.0f * (float) k - 0.5f, keys.getY(), 1.0f, keys.getHeight());
        for (int k : { 1, 2, 4, 5, 6 })
            g.fillRect (keys.getX() + 10.0f * (float) k - 3.0f, keys.getY(), 6.0f, keys.getHeight() * 0.6f);
    }
    return image;
}

bool writePng (const juce::File& folder, const juce::String& name, const juce::Image& image)
{
    // The name is resolved inside the folder, and the result of writePngFile is passed straight
    // back as success.
    return writePngFile (folder.getChildFile (name), image);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Without an argument, the pictures go to Source/Resources under the current working
    // directory.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "Source/Resources");
    // A folder that already exists is not an error here; only a failed creation stops the tool.
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // Every picture is drawn before any is written, in this list's order.
    const std::vector<std::pair<const char*, juce::Image>> pictures {
        { "menu.png", strokedIcon (menuGlyph()) },
        { "add_w64.png", strokedIcon (plusGlyph()) },
        { "prev_w64.png", strokedIcon (chevronGlyph (false)) },
        { "next_w64.png", strokedIcon (chevronGlyph (true)) },
        { "help_w64.png", helpIcon() },
        { "gears_w128.png", settingsIcon() },
        { "close_w64.png", strokedIcon (crossGlyph()) },
        { "search_w64.png", strokedIcon (searchGlyph()) },
        { "delete_w64.png", strokedIcon (binGlyph()) },
        { "keyboard_b128_2f.png", keyboardStrip() },
        { "panel_bg.png", panelBackground() },
    };

    int failures = 0;
    // A failed write does not stop the loop; each picture is attempted, and the exit code is 1 if
    // any of them failed.
    for (const auto& [name, image] : pictures)
    {
        if (writePng (folder, name, image))
            std::printf ("%s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
        else
        {
            std::fprintf (stderr, "cannot write %s\n", name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
