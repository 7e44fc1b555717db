/*
 * Runs a drop-down list. addItem fills `items`, and Show stacks them in `listContainer`, sizes the
 * list to whole rows, chooses above or below, and animates `listViewport` from a zero-height strip
 * at the box's edge to its final bounds, with `shield` already standing there. Each Show or Hide
 * bumps `animationGeneration` and schedules a completion that runs only if no later one has bumped
 * it again. Once opening completes, the box listens to the parent's mouse events and sets
 * `listOpen`, so a click outside the list closes it. A picked row goes through itemClicked, which
 * selects, closes the list and then notifies the owner.
 */
#include "ZanCustomComboBox.h"

namespace
{
// Each row spans the list's whole width; its text starts right of the column where the check mark stands.
constexpr int rowTextLeft = 20;
// Side, in pixels, of the square the check mark is scaled into.
constexpr int tickSquare = 16;
// The scroll arrows use the text colour at about half opacity.
constexpr float arrowAlpha = (float) 0x80 / 255.0f;

// The animator is shared by the whole desktop, so its isAnimating reports any moving component,
// not only this list.
juce::ComponentAnimator& listAnimator() { return juce::Desktop::getInstance().getAnimator(); }

// A rounded square with a check mark cut out of it, so that it reads as a ticked box.
juce::Path makeTickShape()
{
    juce::Path p;
    // Even-odd filling makes the check-mark outline, which lies inside the rounded square, a hole
    // instead of more fill.
    p.setUsingNonZeroWinding (false);
    p.addRoundedRectangle (1.0f, 1.0f, 30.0f, 30.0f, 4.0f);
    p.startNewSubPath (6.0f, 16.0f);
    p.lineTo (9.5f, 12.5f);
    p.lineTo (13.5f, 16.5f);
    p.lineTo (22.5f, 7.5f);
    p.lineTo (26.0f, 11.0f);
    p.lineTo (13.5f, 23.5f);
    p.closeSubPath();
    return p;
}
} // namespace

//==============================================================================
ZanCustomComboBox::ClickableLabel::ClickableLabel (const juce::String& text, int id)
    : juce::Label (text, text), itemId (id), isSeparator (text == "-")
{
    // Only the text is pushed right by rowTextLeft; the row's background, and so its hover
    // highlight, still spans the full width.
    const auto textBorder = getBorderSize();
    setBorderSize ({ textBorder.getTop(), textBorder.getLeft() + rowTextLeft, textBorder.getBottom(),
                     textBorder.getRight() });
}

ZanCustomComboBox::ClickableLabel::~ClickableLabel() = default;

void ZanCustomComboBox::ClickableLabel::mouseEnter (const juce::MouseEvent&)
{
    // The highlight is the row's text colour contrasted by 0.6, so it stays visible whatever that
    // colour is.
    setColour (juce::Label::backgroundColourId, findColour (juce::Label::textColourId).contrasting (0.6f));
}

void ZanCustomComboBox::ClickableLabel::mouseExit (const juce::MouseEvent&)
{
    // A fully transparent background lets the container's fill show again.
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
}

void ZanCustomComboBox::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    // A row pressed while the list was still there and released after the list left its place picks nothing.
    const auto* list = findParentComponentOfClass<ViewportWithOverlay>();
    // The viewport scrolls on drag, so a moved press was a scroll and picks nothing. Separators
    // have no callback and stop here too.
    if (ZanClick::pointerMoved (e) || ! onItemClicked || list == nullptr || list->getParentComponent() == nullptr)
        return;

    // A pick may clear the list and so delete this row: call a copy and touch nothing afterwards.
    auto callback = onItemClicked;
    callback (itemId);
}

void ZanCustomComboBox::ClickableLabel::paint (juce::Graphics& g)
{
    if (! isSeparator)
    {
        juce::Label::paint (g);
        return;
    }

    // Integer division puts the line on a whole pixel: a 25-pixel row draws it at y 12.
    const float y = (float) (getHeight() / 2);
    g.setColour (findColour (juce::Label::textColourId).darker (0.4f));
    g.drawLine ((float) rowTextLeft, y, (float) (getWidth() - 5), y, 2.0f);
}

//==============================================================================
ZanCustomComboBox::ListContainerComponent::ListContainerComponent()
    : tickShape (makeTickShape())
{
}

void ZanCustomComboBox::ListContainerComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ComboBox::backgroundColourId));
}

// The mark uses the box's text colour, which colourChanged copies here.
void ZanCustomComboBox::ListContainerComponent::paintOverChildren (juce::Graphics& g)
{
    // Over the rows, so that the selected row's highlight, which spans the mark's column, never hides the mark.
    if (tickY >= 1)
    {
        // The square starts 2 pixels above tickY. With 20-pixel rows and the third row selected,
        // tickY is 45, so the square covers 43 to 59 inside that row's 40 to 60.
        const juce::Rectangle<float> square (2.0f, (float) (tickY - 2), (float) tickSquare, (float) tickSquare);
        g.setColour (findColour (juce::ComboBox::textColourId));
        // Preserving proportions keeps the 30-unit shape square inside the 16-pixel square.
        g.fillPath (tickShape, tickShape.getTransformToScaleToFit (square, true));
    }
}

//==============================================================================
void ZanCustomComboBox::ViewportWithOverlay::paintOverChildren (juce::Graphics& g)
{
    const auto outline = findColour (juce::ComboBox::outlineColourId);
    // An outline colour whose ARGB value is 0 means no outline.
    if (outline.getARGB() != 0)
    {
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
    }

    // While any component animation runs, the viewport's size is still changing and the arrows are
    // left out.
    if (listAnimator().isAnimating())
        return;

    const auto* content = getViewedComponent();
    if (content == nullptr)
        return;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    g.setColour (findColour (juce::ComboBox::textColourId).withAlpha (arrowAlpha));

    // For example, 10 rows of 20 in a 100-pixel view at position 0 give 0 + 100 < 200, so the down
    // arrow shows.
    if (getViewPositionY() + getViewHeight() < content->getHeight())
        g.drawArrow ({ w - 10.0f, h - 30.0f, w - 10.0f, h - 4.0f }, 2.0f, 10.0f, 10.0f);

    // The up arrow shows once the view has scrolled away from the first row.
    if (getViewPositionY() > 0)
        g.drawArrow ({ w - 10.0f, 30.0f, w - 10.0f, 4.0f }, 2.0f, 10.0f, 10.0f);
}

//==============================================================================
ZanCustomComboBox::ZanCustomComboBox (int animationTimeMs, bool shouldDrawArrow, bool isMenu, bool avoidDragConflict)
    : noDragConflict (avoidDragConflict),
      animationTime (animationTimeMs),
      drawArrow (shouldDrawArrow),
      menuMode (isMenu)
{
    listViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Neither scroll bar is shown, but vertical scrolling stays allowed without a bar; horizontal
    // scrolling is off.
    listViewport.setScrollBarsShown (false, false, true, false);
    // A focus change anywhere on the desktop reaches globalFocusChanged. The destructor removes
    // this listener.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    colourChanged();
}

ZanCustomComboBox::~ZanCustomComboBox()
{
    // The list may be open or moving: stop its animation, leave every listener, and take the list out of the
    // parent so nothing can reach this box once it is gone. Pending completions find the box deleted.
    listAnimator().cancelAnimation (&listViewport, false);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopListeningToParent();

    if (auto* parent = listViewport.getParentComponent())
        parent->removeChildComponent (&listViewport);
    if (auto* parent = shield.getParentComponent())
        parent->removeChildComponent (&shield);
    // False keeps the viewport from deleting `listContainer`, which is a member of this box.
    listViewport.setViewedComponent (nullptr, false);

    for (int i = items.size(); --i >= 0;)
        items.remove (i);
}

void ZanCustomComboBox::addItem (const juce::String& text, int id, juce::Colour colour)
{
    auto* item = items.add (new ClickableLabel (text, id));
    // A separator never gets a callback. Both the rows and the shield check for one, so a
    // separator can never be picked.
    if (! item->isSeparator)
        item->onItemClicked = [this] (int clickedId) { itemClicked (clickedId); };

    // The fallback is the text colour at the time of adding; colourChanged does not update rows
    // already added.
    item->setColour (juce::Label::textColourId,
                     colour.getARGB() == 0 ? findColour (juce::ComboBox::textColourId) : colour);
    item->setFont (boxFont);
}

void ZanCustomComboBox::clear()
{
    // The list starts closing before its rows are deleted out of it.
    Hide();
    items.clear();
    shownText.clear();
    repaint();
}

// Every item with the ID is marked. When several share it, the box shows the last one's text. When
// none has it, no item is selected and shownText keeps its old value.
void ZanCustomComboBox::selectItems (int id)
{
    selectedId = id;
    for (auto* item : items)
    {
        item->selected = item->itemId == id;
        if (item->selected)
            shownText = item->getText();
    }
}

void ZanCustomComboBox::setSelectedId (int id, juce::NotificationType)
{
    selectItems (id);
    repaint();
}

juce::String ZanCustomComboBox::getItemText (int index) const
{
    if (index < 0 || index >= items.size())
        return {};
    return items[index]->getText();
}

void ZanCustomComboBox::setFont (const juce::Font& font)
{
    boxFont = font;
    for (auto* item : items)
        item->setFont (font);
    repaint();
}

// For example, 10 rows of 20 with 130 pixels of room: 200 exceeds 130, so the list gets 130 / 20 *
// 20 = 120, six whole rows. With 15 pixels of room it gets 15, and with negative room 0.
int ZanCustomComboBox::shownListHeight (int rowCount, int rowHeight, int space)
{
    const int fullHeight = rowCount * rowHeight;
    if (fullHeight <= space)
        return fullHeight;
    // A row cut at the list's edge is hard to read and to hit: the list ends after the last whole row.
    return space >= rowHeight && rowHeight > 0 ? space / rowHeight * rowHeight : juce::jmax (0, space);
}

void ZanCustomComboBox::ListShield::mouseUp (const juce::MouseEvent& e)
{
    // The shield picks only while the list is opening. Once closing starts it is inert, and a
    // moved press counts as a drag.
    if (! owner.opening || ZanClick::pointerMoved (e))
        return;

    // The shield stands at the list's final bounds, so adding openViewY turns a point on it into
    // container coordinates. A press 30 pixels down with openViewY 40 picks the row covering y 70.
    const auto inList = e.getPosition().translated (0, owner.openViewY);
    for (auto* item : owner.items)
        if (item->getBounds().contains (inList))
        {
            if (item->onItemClicked)
            {
                auto callback = item->onItemClicked; // a pick may clear the list and delete the row
                callback (item->itemId);
            }
            // The first row holding the point decides, even a separator, which picks nothing.
            return;
        }
}

void ZanCustomComboBox::Show()
{
    // Without a parent there is nowhere to put the list, so nothing opens.
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const int h = itemHeight > 0 ? itemHeight : getHeight();
    const int w = itemWidth > 0 ? itemWidth : getWidth();
    // Each opening resets the row font to 10 pixels below the row height, capped at 10000, which
    // overrides any font from addItem or setFont. A 30-pixel row gives a 20-pixel font, and rows
    // under 11 pixels get 0.1.
    const float fontHeight = h >= 11 ? (float) juce::jmin (h - 10, 10000) : 0.1f;

    int firstSelected = -1;
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items[i];
        listContainer.addAndMakeVisible (item);
        item->setBounds (0, i * h, w, h);
        item->setFont (juce::Font (fontHeight));
        if (firstSelected < 0 && item->selected)
            firstSelected = i;
    }

    // Menu mode, or a selected ID below 1, gives 0 and no mark. A selected ID that no row carries
    // leaves firstSelected at -1, which makes tickY negative and also hides the mark.
    listContainer.tickY = (menuMode || selectedId < 1) ? 0 : (firstSelected + 1) * h - 5 - h / 2;
    const int listHeight = items.size() * h;
    listContainer.setSize (w, listHeight);

    const int top = getY();
    const int bottom = getBottom();
    const int parentHeight = parent->getHeight();
    const int below = parentHeight - bottom;

    // A list too wide for the room to the right is placed with its right edge at the box's left
    // edge instead.
    int x = getX();
    if (x + w > parent->getWidth())
        x = getX() - w;

    // The list shows whole rows only, and scrolls by whole rows to the selected one.
    juce::Rectangle<int> finalBounds, startBounds;
    // The list opens below when all rows fit there, when there is more room below than above, or
    // when forced to; otherwise it opens above. For a box spanning 300 to 330 in a 400-pixel
    // parent with 10 rows of 20, below is 70 and above is 300, so it opens above.
    if (listHeight < below || below > top || forceOpenBelow)
    {
        openAbove = false;
        finalBounds = { x, bottom, w, shownListHeight (items.size(), h, parentHeight - bottom) };
        // It starts as a zero-height strip the box's width at the box's bottom edge and grows
        // downward.
        startBounds = { getX(), bottom, getWidth(), 0 };
    }
    else
    {
        openAbove = true;
        const int shownHeight = shownListHeight (items.size(), h, top);
        // The list's bottom meets the box's top, and it grows upward from a zero-height strip
        // there.
        finalBounds = { x, top - shownHeight, w, shownHeight };
        startBounds = { getX(), top, getWidth(), 0 };
    }

    // The first selected row is scrolled to the top, clamped so the view never runs past the last
    // row. With 10 rows of 20 in 120 pixels and index 7 selected, 140 is held at 80. With nothing
    // selected the view starts at the top.
    openViewY = juce::jlimit (0, juce::jmax (0, listHeight - finalBounds.getHeight()), juce::jmax (0, firstSelected) * h);
    opening = true;

    // False keeps the viewport from owning the container.
    listViewport.setViewedComponent (&listContainer, false);
    listViewport.setBounds (startBounds);
    // The view position is set before the animation, so the list grows already scrolled.
    listViewport.setViewPosition (0, openViewY);

    // The shield takes the final bounds at once and goes under the list, so clicks in that area
    // during growth reach it and not the controls beneath.
    shield.setBounds (finalBounds);
    if (shield.getParentComponent() != parent)
        parent->addChildComponent (shield);
    shield.setVisible (true);
    shield.toFront (false);

    if (listViewport.getParentComponent() == parent)
        listViewport.toFront (false);
    else
        parent->addChildComponent (listViewport);

    // The viewport itself moves, not a proxy, to the final bounds at full opacity over
    // animationTime.
    listAnimator().animateComponent (&listViewport, finalBounds, 1.0f, animationTime, false, 0.0, 0.0);

    // The safe pointer drops the completion if the box is deleted first, and the generation check
    // drops it if a later Show or Hide superseded it.
    const int generation = ++animationGeneration;
    juce::Component::SafePointer<ZanCustomComboBox> self (this);
    juce::Timer::callAfterDelay (animationTime, [self, generation]
    {
        if (self == nullptr || self->animationGeneration != generation)
            return;

        // Listening covers the parent's children too, so mouseUp sees releases anywhere in the
        // parent. The listener is added once, however many times the list opens.
        if (self->listenedParent == nullptr)
            if (auto* p = self->getParentComponent())
            {
                p->addMouseListener (self.getComponent(), true);
                self->listenedParent = p;
            }

        self->listOpen = true;
    });
}

void ZanCustomComboBox::Hide()
{
    // A box that is not showing neither animates its list closed nor removes it.
    if (! isShowing())
        return;

    // The list shrinks back to a zero-height strip at the edge it opened from.
    const juce::Rectangle<int> closed (getX(), openAbove ? getY() : getBottom(), getWidth(), 0);
    listAnimator().animateComponent (&listViewport, closed, 1.0f, animationTime, false, 0.0, 0.0);
    // Clearing `opening` makes the shield inert for the whole shrink.
    opening = false;

    const int generation = ++animationGeneration;
    juce::Component::SafePointer<ZanCustomComboBox> self (this);
    juce::Timer::callAfterDelay (animationTime, [self, generation]
    {
        if (self == nullptr || self->animationGeneration != generation)
            return;

        // The shield only guards the list's area while it moves; once the list has shrunk it must not stay
        // behind over the controls, even when the box is out of sight by now.
        if (auto* p = self->shield.getParentComponent())
            p->removeChildComponent (&self->shield);

        // When the box is no longer showing, only the shield goes: the viewport stays in the
        // parent and listOpen keeps its value.
        if (! self->isShowing())
            return;

        if (auto* p = self->listViewport.getParentComponent())
            p->removeChildComponent (&self->listViewport);
        self->stopListeningToParent();
        self->listOpen = false;
    });
}

void ZanCustomComboBox::stopListeningToParent()
{
    // A parent deleted in the meantime reads as null through the safe pointer and is skipped.
    if (listenedParent != nullptr)
        listenedParent->removeMouseListener (this);
    listenedParent = nullptr;
}

bool ZanCustomComboBox::isPartOfList (const juce::Component* c) const
{
    // The viewport, the shield and everything inside the viewport, rows included, count as the
    // list.
    return c != nullptr && (c == &listViewport || c == &shield || listViewport.isParentOf (c));
}

void ZanCustomComboBox::mouseUp (const juce::MouseEvent& e)
{
    // This branch takes releases that reach the box through the parent listener, and any release
    // while the list is open. One outside the list closes it, including a click on the box itself.
    if (e.eventComponent != this || listOpen)
    {
        if (! isPartOfList (e.eventComponent))
            Hide();
        return;
    }

    // Only a click opens the list: a press dragged off the box, or moved on it, is taken back wherever it is let go.
    if (! ZanClick::isClick (*this, e) || (noDragConflict && ZanClick::movedFurtherThan (e, dragTolerance)))
        return;

    Show();
}

void ZanCustomComboBox::itemClicked (int id)
{
    // Selecting before closing and notifying lets the owner's callback read the new selection.
    selectItems (id);
    repaint();
    Hide();
    repaint();

    if (onSelectionChanged)
    {
        auto callback = onSelectionChanged; // the owner may refill or delete the box from here
        callback();
    }
}

void ZanCustomComboBox::paint (juce::Graphics& g)
{
    if (menuMode)
        return;

    const int w = getWidth();
    const int h = getHeight();

    // The background comes from the Label colour ID, and the outline and text from the ComboBox
    // IDs.
    g.fillAll (findColour (juce::Label::backgroundColourId));
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, w, h, 1);

    g.setColour (findColour (juce::ComboBox::textColourId));
    if (drawArrow)
    {
        juce::Path chevron;
        // The chevron is a 14-pixel-wide V whose point lies 20 pixels from the right edge and 3
        // pixels below the middle.
        chevron.startNewSubPath ((float) (w - 27), (float) (h / 2 - 2));
        chevron.lineTo ((float) (w - 20), (float) (h / 2 + 3));
        chevron.lineTo ((float) (w - 13), (float) (h / 2 - 2));
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The text is three quarters of the box height less 8, but no less than 6: a 24-pixel box
    // gives 12 and a 10-pixel box gives 6.
    g.setFont (boxFont.withHeight ((float) juce::jmax (h - 8, 8) * 0.75f));
    g.drawFittedText (shownText, juce::Rectangle<int> (2, 2, w - 4, h - 4), juce::Justification::centredLeft, 1);
}

// Rows keep the text colour they were given when added; only the container and viewport follow the
// box.
void ZanCustomComboBox::colourChanged()
{
    listContainer.setColour (juce::ComboBox::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    listContainer.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    listViewport.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    listViewport.setColour (juce::ComboBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
}

bool ZanCustomComboBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // While the list is closed, keys pass on. While it is open every key is consumed, not only
    // Escape.
    if (! listOpen)
        return false;

    // Escape with any modifier held is consumed without closing the list.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
        Hide();
    return true;
}

void ZanCustomComboBox::globalFocusChanged (juce::Component* focused)
{
    if (! isShowing() || ! listOpen)
        return;

    // Focus on the box, the container, the viewport or a row keeps the list open.
    if (focused == this || focused == &listContainer || focused == &listViewport)
        return;
    for (auto* item : items)
        if (focused == item)
            return;

    // While any component animation runs, the focus change is ignored and the list stays open.
    if (! listAnimator().isAnimating())
        Hide();
}
