/*
 * Draws a logo of three rounded squares holding letters, with a cog in the corner of the third.
 * The cog outline is built once in the constructor, written to emblemData in binary path form and
 * loaded back into emblem. Each paint derives the squares and the cog's area from the width, then
 * fits and turns emblem in place, so its angle accumulates from paint to paint. mouseUp forwards a
 * click to onClick.
 */
#include "CZanLogo.h"
#include "ZanClick.h"

CZanLogo::CZanLogo()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    juce::MemoryOutputStream out (emblemData, false);
    makeCogOutline().writePathToStream (out);
    out.flush();
    emblem.loadPathFromData (emblemData.getData(), emblemData.getSize());
}

CZanLogo::~CZanLogo() = default;

juce::Path CZanLogo::makeCogOutline()
{
    // Each tooth: a straight flank up from the root circle, a rounded top drawn as one cubic, a straight flank
    // down, and a straight stretch of root between teeth.
    constexpr int teeth = 16;
    // The centre sits at the tip radius, so the cog's bounds start at the origin; flank tops reach
    // 0.97 × 8.96 ≈ 8.69.
    constexpr float tip = 8.96f, root = 7.8f;
    const juce::Point<float> centre (tip, tip);
    const float pitch = juce::MathConstants<float>::twoPi / (float) teeth;

    auto at = [centre] (float radius, float angle) {
        return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
    };

    juce::Path cog;
    for (int t = 0; t < teeth; ++t)
    {
        const float a = (float) t * pitch;
        // A tooth spans ±0.30 pitch around its angle; with pitch 2π/16 ≈ 0.393 rad, the root runs
        // from 0.30 to 0.70 pitch, via the midpoint added at the end of each tooth.
        const auto rootStart = at (root, a - 0.30f * pitch);
        const auto flankTop = at (tip * 0.97f, a - 0.18f * pitch);
        const auto topEnd = at (tip * 0.97f, a + 0.18f * pitch);
        const auto rootEnd = at (root, a + 0.30f * pitch);

        if (t == 0)
            cog.startNewSubPath (rootStart);
        else
            cog.lineTo (rootStart);
        cog.lineTo (flankTop);
        cog.cubicTo (at (tip, a - 0.08f * pitch), at (tip, a + 0.08f * pitch), topEnd);
        cog.lineTo (rootEnd);
        cog.lineTo (at (root, a + 0.5f * pitch));
    }
    cog.closeSubPath();

    // The hub's hole, so the cog reads as a wheel when small.
    cog.addEllipse (centre.x - 3.0f, centre.y - 3.0f, 6.0f, 6.0f);
    // Even-odd filling makes the hub ellipse a hole whatever direction it winds.
    cog.setUsingNonZeroWinding (false);
    return cog;
}

void CZanLogo::paint (juce::Graphics& g)
{
    g.setColour (colour);
    const float w = (float) getWidth();
    // For a width of 120: b = 36, squares at x = 2, 42 and 82, and the cog area 16 wide at (100,
    // 20).
    const float b = w / 3.0f - 4.0f;

    letterBoxes[0] = { 2.0f, 2.0f, b, b };
    letterBoxes[1] = { b + 6.0f, 2.0f, b, b };
    letterBoxes[2] = { 2.0f * b + 10.0f, 2.0f, b, b };
    emblemArea = { 2.0f * b + 10.0f + b / 2.0f, 2.0f + b / 2.0f, b / 2.0f - 2.0f, b / 2.0f - 2.0f };

    const float thickness = w / 200.0f > 1.0f ? w / 200.0f : 1.0f;
    for (const auto& box : letterBoxes)
        g.drawRoundedRectangle (box, w / 40.0f, thickness);

    // The clamp keeps the font height positive when the width is tiny or zero.
    g.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, b / 1.85f), juce::Font::bold));
    const juce::String letters ("Zan");
    for (int k = 0; k < 3; ++k)
    {
        const auto& box = letterBoxes[k];
        g.drawText (letters.substring (k, k + 1),
                    juce::Rectangle<float> (box.getX() + 2.0f, box.getY(), juce::jmax (0.0f, b - 4.0f), juce::jmax (0.0f, b)),
                    juce::Justification::topLeft, true);
    }

    const auto bounds = emblem.getBounds();
    // Refitting at every paint re-centres the already-rotated path in the current area; it is
    // skipped for an empty area or a zero-size path.
    if (! emblemArea.isEmpty() && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        emblem.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                   .getTransformToFit (bounds, emblemArea));

    if (rotationStep > 0.0f)
        emblem.applyTransform (juce::AffineTransform::rotation (rotationStep, emblemArea.getCentreX(),
                                                                emblemArea.getCentreY()));

    if (! g.getClipBounds().isEmpty() && ! emblem.isEmpty())
        g.fillPath (emblem);
}

void CZanLogo::mouseUp (const juce::MouseEvent& e)
{
    if (onClick && ZanClick::isClick (*this, e))
        onClick (e);
}
