/*
 * Lays out a full-size component with a cover and a sliding panel that holds the entries, and
 * drives the open, choose and close sequence through one animator. showMenu resets pendingResult
 * to -1, optionally blurs a snapshot of the parent for the cover, and slides the panel from
 * hiddenBounds to shownBounds. A release anywhere on the cover or panel, or Escape, sets
 * pendingResult and starts closeMenu. The animator's change callback waits until no animation
 * runs, then hides the menu and, only for a result of 0 or more, calls onItemSelected.
 */
#include "ZanSlideMenu.h"

namespace
{
constexpr int kTitleMargin = 5;
constexpr float kTitleDarken = 0.4f;
constexpr float kHoverBrighten = 0.4f;
constexpr float kSeparatorContrast = 0.25f;
constexpr float kTitleFontScale = 0.9f;
constexpr float kShortcutFontScale = 0.65f;
constexpr float kSeparatorThickness = 0.1f;
constexpr int kMaxSpacingPercent = 50;
constexpr int kSeparatorId = -2;
constexpr int kBlurReduction = 4;
constexpr float kBlurRadius = 3.0f;
const juce::Colour kCoverVeil (0xa0000000);
const juce::Colour kNoHighlight (0x00ffffff);
} // namespace

//==============================================================================
void ZanSlideMenu::MenuPanel::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
    g.setColour (panelColour.darker (kTitleDarken));
    // The title bar is titleHeight plus the 5 pixel margin tall, filled with the panel colour
    // darkened by 0.4.
    g.fillRect (0, 0, getWidth(), titleHeight + kTitleMargin);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ((float) titleHeight * kTitleFontScale));
    // With titleHeight 30 the text box starts at (5, 5) and is 20 pixels tall, drawn with a 27
    // pixel font (0.9 × 30).
    g.drawText (title, juce::Rectangle<int> (kTitleMargin, kTitleMargin, getWidth() - kTitleMargin, titleHeight - 2 * kTitleMargin),
                juce::Justification::centredLeft, true);
}

void ZanSlideMenu::BackgroundCover::paint (juce::Graphics& g)
{
    // The blurred picture is used only when the flag is set and the image exists; otherwise the
    // translucent black veil is drawn.
    if (blurOn && blurredSnapshot.isValid())
        g.drawImageAt (blurredSnapshot, 0, 0);
    else
        g.fillAll (kCoverVeil);
}

void ZanSlideMenu::MenuLabel::paintOverChildren (juce::Graphics& g)
{
    if (shortcut.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ((float) getHeight() * kShortcutFontScale));
    // The trailing space keeps the shortcut off the entry's right edge; the font is 0.65 of the
    // entry height.
    g.drawText (shortcut + " ", getLocalBounds(), juce::Justification::centredRight, true);
}

void ZanSlideMenu::MenuSeparator::paintOverChildren (juce::Graphics& g)
{
    const float height = (float) getHeight();
    // With text, the line sits on the bottom edge so the text stays above it; without, it runs
    // through the middle. The thickness is 10% of the height, so 3 pixels for a 30 pixel entry.
    const float y = getText().isNotEmpty() ? height : height * 0.5f;
    g.setColour (lineColour);
    g.drawLine (0.0f, y, (float) getWidth(), y, height * kSeparatorThickness);
}

//==============================================================================
ZanSlideMenu::ZanSlideMenu (int width, int height, juce::String title, bool blur)
    : menuHeight (height), useBlur (blur)
{
    setSize (width, height);
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    backgroundCover.setBounds (0, 0, width, height);
    // Releases on the cover reach mouseUp here; since the cover holds no entry, such a release
    // closes the menu with -2.
    backgroundCover.addMouseListener (this, false);
    addAndMakeVisible (backgroundCover);

    // The title bar starts as tall as one entry (30 by default).
    menuPanel.titleHeight = itemHeight;
    menuPanel.title = std::move (title);
    // The panel forwards the events of its entries too, so a release on a separator also closes the menu.
    menuPanel.addMouseListener (this, true);
    addAndMakeVisible (menuPanel);

    // The panel is menuWidth wide (200 until setMenuSize), not the constructor's width, which
    // sizes the whole component; hidden, it lies just left of x = 0.
    hiddenBounds = { -menuWidth, 0, menuWidth, height };
    shownBounds = { 0, 0, menuWidth, height };
    menuPanel.setBounds (hiddenBounds);

    setVisible (false);
    // changeListenerCallback runs on the animator's change broadcasts and acts only once no
    // animation is left.
    animator.addChangeListener (this);
}

ZanSlideMenu::~ZanSlideMenu()
{
    animator.removeChangeListener (this);
    // The false leaves components where they are instead of jumping them to their targets.
    animator.cancelAllAnimations (false);
    removeKeyListener (this);
    backgroundCover.removeMouseListener (this);
    menuPanel.removeMouseListener (this);
}

int ZanSlideMenu::spacingForHeight (int height, int spacingPercent)
{
    // The percentage is clamped to 0..50 and the result truncated: height 30 at 20% gives 6, at
    // 33% gives 9 (9.9), at 80% gives 15.
    return (int) ((double) juce::jlimit (0, kMaxSpacingPercent, spacingPercent) * height * 0.01);
}

juce::String ZanSlideMenu::separatorText (const juce::String& entryText)
{
    // "--Tools" gives "Tools"; a lone "-" gives an empty text, which places the line at
    // mid-height.
    return entryText.trimCharactersAtStart ("-");
}

void ZanSlideMenu::setItemHeight (int height, int spacingPercent)
{
    itemHeight = height;
    itemSpacing = spacingForHeight (height, spacingPercent);
    menuPanel.titleHeight = height;
    // A new title height moves where the first entry starts, so every entry is placed again.
    layoutItems();
    menuPanel.repaint();
}

void ZanSlideMenu::setMenuSize (int width, int height)
{
    menuWidth = width;
    menuHeight = height;
    hiddenBounds = { -width, 0, width, height };
    shownBounds = { 0, 0, width, height };
    menuPanel.setBounds (hiddenBounds);
    layoutItems();
    // Hides at once with no slide-out and leaves pendingResult as it is.
    setVisible (false);
}

void ZanSlideMenu::addMenuItem (const juce::String& text, int id, const juce::String& shortcut)
{
    juce::Label* entry = nullptr;

    if (isSeparatorText (text))
    {
        auto* separator = new MenuSeparator();
        separator->setText (separatorText (text), juce::dontSendNotification);
        // A separator's ID "-2" makes mouseUp read -2 for it, the same value as closing without a
        // choice.
        separator->setComponentID (juce::String (kSeparatorId));
        // The line colour is taken from menuColour when the entry is added; later changes to
        // menuColour leave existing separators as they were.
        separator->lineColour = menuColour.contrasting (kSeparatorContrast);
        separator->setColour (juce::Label::textColourId, separator->lineColour);
        separator->setJustificationType (juce::Justification::centred);
        entry = separator;
    }
    else
    {
        auto* label = new MenuLabel();
        label->setText (text, juce::dontSendNotification);
        label->shortcut = shortcut;
        // mouseUp reads this ID back with getIntValue; changeListenerCallback reports only IDs of
        // 0 or more.
        label->setComponentID (juce::String (id));
        entry = label;
    }

    // items owns the entry; the panel only shows it.
    items.add (entry);
    menuPanel.addAndMakeVisible (entry);
    layoutItems();
}

void ZanSlideMenu::layoutItems()
{
    // Entries start under the title bar and step by height plus gap: title 30, height 30 and gap 6
    // give y = 35, 71, 107.
    int y = menuPanel.titleHeight + kTitleMargin;
    for (auto* entry : items)
    {
        entry->setBounds (0, y, menuWidth, itemHeight);
        y += itemHeight + itemSpacing;
    }
}

void ZanSlideMenu::takeBlurredSnapshot()
{
    // Cleared first, so any early return leaves the cover drawing the plain veil.
    backgroundCover.blurOn = false;
    backgroundCover.blurredSnapshot = {};

    auto* parent = getParentComponent();
    if (parent == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The blur runs on a shrunken picture, which is stretched back: a fraction of a full-size convolution's cost.
    const auto snapshot = parent->createComponentSnapshot (getBounds(), true, 1.0f);
    // A quarter in each direction: 800×600 becomes 200×150; jmax keeps at least one pixel for tiny
    // menus.
    auto small = snapshot.rescaled (juce::jmax (1, getWidth() / kBlurReduction),
                                    juce::jmax (1, getHeight() / kBlurReduction),
                                    juce::Graphics::highResamplingQuality);
    small = small.convertedToFormat (juce::Image::ARGB);
    // A radius of 3 gives a 7×7 kernel, applied in place to the small image.
    juce::ImageConvolutionKernel kernel ((int) kBlurRadius * 2 + 1);
    kernel.createGaussianBlur (kBlurRadius);
    kernel.applyToImage (small, small, small.getBounds());
    juce::Image blurred (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        juce::Graphics g (blurred);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Stretching the small picture back with high quality resampling smooths it further.
        g.drawImage (small, blurred.getBounds().toFloat());
        // Half the veil's alpha keeps the blurred background darkened.
        g.fillAll (kCoverVeil.withMultipliedAlpha (0.5f));
    }

    backgroundCover.blurredSnapshot = blurred;
    // The flag is set only after the picture is complete.
    backgroundCover.blurOn = true;
}

void ZanSlideMenu::showMenu()
{
    // Stops a close still running; -1 marks the menu as open with no result yet.
    animator.cancelAllAnimations (false);
    pendingResult = -1;

    if (useBlur)
        takeBlurredSnapshot();

    layoutItems();
    // closeMenu fades the cover to transparent and hides it, so both are undone for each opening.
    backgroundCover.setAlpha (1.0f);
    backgroundCover.setVisible (true);
    // Each opening starts from the hidden position, even if a previous slide stopped half way.
    menuPanel.setBounds (hiddenBounds);
    menuPanel.setVisible (true);
    setVisible (true);
    // Taking keyboard focus lets Escape reach keyPressed.
    toFront (true);

    animator.animateComponent (&menuPanel, shownBounds, 1.0f, animationTime, false, 0.0, 0.0);
}

void ZanSlideMenu::closeMenu()
{
    // Snapping to the shown position first makes the slide-out start from there even when the
    // opening slide was cut short.
    menuPanel.setBounds (shownBounds);
    // The true asks the animator to move a snapshot proxy in place of the panel.
    animator.animateComponent (&menuPanel, hiddenBounds, 1.0f, animationTime, true, 0.0, 0.0);

    // The cover fades to alpha 0 in place only when there is time to animate and it is on screen.
    if (animationTime > 0 && backgroundCover.isShowing())
        animator.animateComponent (&backgroundCover, backgroundCover.getBounds(), 0.0f, animationTime, true, 1.0, 1.0);

    // Hidden at once; the visible fade comes from the animator's proxy.
    backgroundCover.setVisible (false);
}

void ZanSlideMenu::mouseMove (const juce::MouseEvent& e)
{
    // Every highlight is cleared first so at most one entry is lit.
    for (auto* entry : items)
        entry->setColour (juce::Label::backgroundColourId, kNoHighlight);

    const auto position = e.getEventRelativeTo (&menuPanel).getPosition();
    // Points over the title bar or gaps return the panel itself; separators are Labels too, so
    // they light up as well.
    if (auto* under = menuPanel.getComponentAt (position); under != &menuPanel)
        if (auto* label = dynamic_cast<juce::Label*> (under))
            label->setColour (juce::Label::backgroundColourId, menuColour.brighter (kHoverBrighten));
}

void ZanSlideMenu::mouseDrag (const juce::MouseEvent& e)
{
    // Holding the button and sliding moves the highlight the same way as hovering.
    mouseMove (e);
}

void ZanSlideMenu::mouseUp (const juce::MouseEvent& e)
{
    // Once the menu slides out, the choice is made: a further click on the menu while it leaves neither undoes
    // the choice nor reaches anything beneath.
    if (pendingResult != -1)
        return;

    // Without a hit below, the menu closes with no choice.
    pendingResult = -2;
    closeMenu();

    const auto position = e.getEventRelativeTo (&menuPanel).getPosition();
    for (auto* child : menuPanel.getChildren())
    {
        if (! child->getBounds().contains (position))
            continue;

        auto* label = dynamic_cast<juce::Label*> (child);
        // A child that is no Label ends the search with the -2 already set.
        if (label == nullptr)
            break;

        pendingResult = label->getComponentID().getIntValue();
    }

    // Still -1 only when the hit entry's ID is -1; the result is then the index of the entry the
    // press started on, or -1 if that is no entry.
    if (pendingResult == -1)
        pendingResult = items.indexOf (dynamic_cast<juce::Label*> (e.originalComponent));
}

void ZanSlideMenu::resized()
{
    // The cover keeps its position and takes the menu's full size.
    backgroundCover.setBounds (backgroundCover.getX(), backgroundCover.getY(), getWidth(), getHeight());
}

bool ZanSlideMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only Escape without modifiers closes the menu, with no choice.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        pendingResult = -2;
        closeMenu();
    }

    // Every key is consumed while the menu has focus.
    return true;
}

void ZanSlideMenu::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Waits until both the panel slide and the cover fade have ended.
    if (animator.isAnimating())
        return;

    if (pendingResult >= 0)
    {
        setVisible (false);
        if (onItemSelected)
            onItemSelected (pendingResult);
    }
    else if (pendingResult != -1)
    {
        setVisible (false);
    }
}
