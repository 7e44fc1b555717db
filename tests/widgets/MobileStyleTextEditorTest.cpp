/*
 * These tests cover the pop-up text entry panel, its text field with a clear button, and the
 * label-and-field pair. The fixture builds a 1000 by 600 parent holding one hidden panel that
 * fills it, and show() opens that panel with a prompt, initial text and a 560 by 36 field. Each
 * test drives the panel through the handlers a user would trigger: return, OK, escape, a confirm
 * call or a mouse release. It then checks what onTextConfirmed received, whether the panel is
 * still visible, and the panel's layout, colours and fade. The window test runs only when a
 * display exists, because keyboard focus and peer clicks need a real window.
 */
#include "MobileStyleTextEditor.h"
#include "TextFieldWithLabel.h"
#include "widgets/WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{
struct TextEntryPanel : public ::testing::Test
{
    TextEntryPanel()
    {
        parent.setSize (1000, 600);
        // A maximum length of 0 with an empty allowed set means no limit and no filter, as the
        // filter cases below show for a 52-character name.
        panel = std::make_unique<MobileStyleTextEditor> (0, juce::String());
        panel->setBounds (parent.getLocalBounds());
        // addChildComponent leaves the panel hidden, so each test sees it become visible only
        // through ShowHide.
        parent.addChildComponent (*panel);
    }

    void show (const juce::String& initial = "start")
    {
        panel->ShowHide (true, "Prompt:", initial, 560, 36);
    }

    juce::Component parent;
    std::unique_ptr<MobileStyleTextEditor> panel;
    // Holds every text passed to onTextConfirmed, in order, so a test can tell one report from two
    // or none.
    juce::StringArray confirmed;
};
} // namespace

TEST_F (TextEntryPanel, TheFilterKeepsAllowedCharactersUpToTheLimit)
{
    struct Case { int maxLength; const char* allowed; const char* typed; const char* kept; };
    // A limit of 5 cuts "123456" to "12345", and "12a" loses the 'a' the allowed set lacks. A
    // limit of -1 caps nothing but still filters, so "abcab" becomes "abab". An empty allowed set
    // lets every character through.
    const Case cases[] = {
        { 5, "0123456789.-", "-12.5", "-12.5" },
        { 5, "0123456789.-", "12a", "12" },
        { 5, "0123456789.-", "123456", "12345" },
        { 32, "", "Grand Piano 1", "Grand Piano 1" },
        { 0, "", "a name longer than thirty-two characters, kept whole", "a name longer than thirty-two characters, kept whole" },
        { -1, "ab", "abcab", "abab" },
    };

    for (const auto& c : cases)
    {
        MobileStyleTextEditor entry (c.maxLength, c.allowed);
        entry.setSize (1000, 600);
        entry.ShowHide (true, "Value:", "", 560, 36);
        // insertTextAtCaret passes through the editor's input filter, unlike setText, so the kept
        // text shows what the filter let in.
        entry.textEditor.insertTextAtCaret (c.typed);
        EXPECT_EQ (entry.textEditor.getText(), juce::String (c.kept)) << c.typed;
    }
}

TEST_F (TextEntryPanel, UpperCaseIsForcedWhenAsked)
{
    panel->forceUpperCase = true;
    show ("");
    panel->textEditor.insertTextAtCaret ("Mixed Case");
    // The editor delivers its change notice through the message loop, so the test calls the
    // handler itself to run the upper-casing at once.
    panel->textEditor.onTextChange();
    EXPECT_EQ (panel->textEditor.getText(), juce::String ("MIXED CASE"));
}

TEST_F (TextEntryPanel, ConfirmingReportsOnceAndCancellingNever)
{
    enum class Action { returnKey, okButton, confirm, escapeKey, backdrop, clickInField };
    struct Case { Action action; bool reports; bool visibleAfter; };
    // The three confirming paths report the text once and hide the panel. Escape and a backdrop
    // click hide it silently, and a click inside the field leaves it open.
    const Case cases[] = {
        { Action::returnKey, true, false }, { Action::okButton, true, false }, { Action::confirm, true, false },
        { Action::escapeKey, false, false }, { Action::backdrop, false, false }, { Action::clickInField, false, true },
    };

    panel->onTextConfirmed = [this] (juce::String text) { confirmed.add (text); };
    for (const auto& c : cases)
    {
        confirmed.clear();
        show ("typed");
        ASSERT_TRUE (panel->isVisible());

        switch (c.action)
        {
            case Action::returnKey:    panel->textEditor.onReturnKey(); break;
            case Action::okButton:     panel->okButton->onClick(); break;
            case Action::confirm:      panel->ConfirmChange(); break;
            case Action::escapeKey:    panel->textEditor.onEscapeKey(); break;
            // The field spans x 180 to 740 and y 78 to 114, so the point (10, 500) falls on the
            // backdrop.
            case Action::backdrop:     panel->mouseUp (WidgetTest::click (*panel, { 10.0f, 500.0f })); break;
            case Action::clickInField:
                panel->mouseUp (WidgetTest::click (*panel, panel->textEditor.getBounds().getCentre().toFloat()));
                break;
        }

        EXPECT_EQ (confirmed, c.reports ? juce::StringArray ("typed") : juce::StringArray()) << (int) c.action;
        EXPECT_EQ (panel->isVisible(), c.visibleAfter) << (int) c.action;
    }
}

TEST_F (TextEntryPanel, ConfirmingAnEmptyFieldOrWithoutCallbackIsFine)
{
    show ("");
    // With no callback set, confirming only hides the panel.
    panel->ConfirmChange();
    EXPECT_FALSE (panel->isVisible());

    panel->onTextConfirmed = [this] (juce::String text) { confirmed.add (text); };
    show ("");
    panel->ConfirmChange();
    // An empty field still reports, as one empty string.
    EXPECT_EQ (confirmed, juce::StringArray (juce::String()));
}

TEST_F (TextEntryPanel, ACallbackMayReplaceAndDeleteThePanel)
{
    // As the editor does for every new prompt: the confirmation opens the next panel in place of this one.
    for (int way = 0; way < 2; ++way)
    {
        show ("first");
        // Resetting the panel deletes the object that is running this callback. After reporting,
        // neither the return path nor the OK path may touch the old panel, and the new panel must
        // keep its own shown state and text.
        panel->onTextConfirmed = [this] (juce::String text)
        {
            confirmed.add (text);
            panel = std::make_unique<MobileStyleTextEditor> (0, juce::String());
            panel->setBounds (parent.getLocalBounds());
            parent.addChildComponent (*panel);
            show ("second");
        };

        if (way == 0)
            panel->textEditor.onReturnKey();
        else
            panel->okButton->onClick();

        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (panel->isVisible()) << "the new panel stays shown";
        EXPECT_EQ (panel->textEditor.getText(), juce::String ("second"));
    }
    EXPECT_EQ (confirmed, juce::StringArray ("first", "first"));
}

TEST_F (TextEntryPanel, LayoutCentresThePromptFieldAndButton)
{
    // The backdrop colour's alpha of 0xf0 is what the corner pixel check at the end of this test
    // expects.
    panel->setColour (juce::Label::backgroundColourId, juce::Colour (0xf02a2a2a));
    show();
    const auto field = panel->textEditor.getBounds();
    EXPECT_EQ (field.getWidth(), 560);
    EXPECT_EQ (field.getHeight(), 36);
    // The field's centre x is 460, which is half the 80-wide button's width left of the panel's
    // centre at 500. The prompt spans y 12 to 48 and the field spans y 78 to 114.
    EXPECT_EQ (field.getCentre(), juce::Point<int> (460, 96));
    EXPECT_EQ (panel->promptLabel.getBounds().getCentre(), juce::Point<int> (500, 30));
    EXPECT_EQ (panel->promptLabel.getHeight(), 36);
    // The font is 0.85 of the field height, which gives 30.6 for a height of 36.
    EXPECT_FLOAT_EQ (panel->textEditor.getFont().getHeight(), 36.0f * 0.85f);
    ASSERT_NE (panel->okButton, nullptr);
    EXPECT_EQ (panel->okButton->getBounds(), juce::Rectangle<int> (field.getRight() + 5, field.getY(), 80, 36));
    EXPECT_EQ (panel->okButton->getButtonText(), juce::String ("OK"));

    // The field's background comes from the look-and-feel's label colour, not from the colour set
    // on the panel above.
    const auto ground = panel->getLookAndFeel().findColour (juce::Label::backgroundColourId);
    EXPECT_EQ (panel->textEditor.findColour (juce::TextEditor::backgroundColourId), ground);
    EXPECT_EQ (panel->textEditor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xff3399ff));

    const auto* firstButton = panel->okButton.get();
    show();
    EXPECT_NE (panel->okButton.get(), firstButton) << "every showing makes a new button";
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    // The old button is replaced rather than kept, so the panel still has three children after the
    // second showing.
    EXPECT_EQ (panel->getNumChildComponents(), 3);

    panel->setExtraText ("Keep the same name to overwrite the current Program.");
    // The extra text sits centred at y 150, below the field's bottom at 114.
    EXPECT_EQ (panel->extraTextLabel.getBounds().getCentre(), juce::Point<int> (500, 150));
    EXPECT_TRUE (panel->extraTextLabel.getFont().isItalic());

    const auto image = WidgetTest::paint (*panel);
    EXPECT_EQ (image.getPixelAt (5, 590).getAlpha(), 0xf0);
}

TEST_F (TextEntryPanel, FadesInOnlyWhenNotAlreadyShown)
{
    show();
    EXPECT_FLOAT_EQ (panel->getAlpha(), 0.0f) << "a new showing starts transparent";
    EXPECT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (panel.get()));

    // Passing true moves the panel to the end of its fade, which is alpha 1.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (panel.get(), true);
    EXPECT_FLOAT_EQ (panel->getAlpha(), 1.0f);
    show ("again");
    EXPECT_FLOAT_EQ (panel->getAlpha(), 1.0f) << "no second fade while fully shown";
    EXPECT_EQ (panel->textEditor.getText(), juce::String ("again"));

    // An alpha below 1 counts as not fully shown, so the next showing restarts the fade from 0.
    panel->setAlpha (0.5f);
    show();
    EXPECT_FLOAT_EQ (panel->getAlpha(), 0.0f) << "a fade under way starts again";
    // Cancelling here stops any fade from running on into later tests.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
}

TEST_F (TextEntryPanel, TheClearButtonEmptiesTheFieldQuietly)
{
    // press: where the press began (where it was let go when absent).
    struct Case { int height; juce::Rectangle<float> area; juce::Point<float> click; bool clears; std::optional<juce::Point<float>> press = {}; };
    // At height 36 the cross is a 24 by 24 square with its right edge at 194. Clicks at x 169 and
    // x 194 fall outside it, and at height 10 the area has no size, so nothing clears.
    const Case cases[] = {
        { 36, { 170.0f, 6.0f, 24.0f, 24.0f }, { 180.0f, 15.0f }, true },
        { 36, { 170.0f, 6.0f, 24.0f, 24.0f }, { 169.0f, 15.0f }, false },
        { 36, { 170.0f, 6.0f, 24.0f, 24.0f }, { 194.0f, 15.0f }, false },
        { 10, { 196.0f, 6.0f, 0.0f, 0.0f }, { 196.0f, 6.0f }, false },
        // A drag that selects the text and ends on the cross keeps the text.
        { 36, { 170.0f, 6.0f, 24.0f, 24.0f }, { 180.0f, 15.0f }, false, juce::Point<float> { 20.0f, 15.0f } },
        { 36, { 170.0f, 6.0f, 24.0f, 24.0f }, { 182.0f, 16.0f }, true, juce::Point<float> { 178.0f, 14.0f } },
    };

    for (const auto& c : cases)
    {
        MobileStyleTextEditor::TextEditorWithClearButton field;
        field.setSize (200, c.height);
        field.setText ("abc", false);
        int changes = 0;
        field.onTextChange = [&] { ++changes; };
        EXPECT_EQ (field.clearButtonArea, c.area) << c.height;

        // The press point defaults to the release point, and the dragged flag is set only when a
        // separate press is given.
        field.mouseUp (WidgetTest::mouseEvent (field, c.click, c.press.value_or (c.click), c.press.has_value()));
        EXPECT_EQ (field.getText().isEmpty(), c.clears) << c.click.toString();
        // Running the message loop for 20 ms lets any queued change notice arrive, so a count of
        // zero shows that clearing does not report a change.
        WidgetTest::pump (20);
        EXPECT_EQ (changes, 0);
    }
}

TEST_F (TextEntryPanel, TheClearButtonShowsThroughATransparentField)
{
    MobileStyleTextEditor::TextEditorWithClearButton field;
    field.setSize (200, 36);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    const auto image = WidgetTest::paint (field);
    EXPECT_EQ (image.getPixelAt (173, 18).getAlpha(), 0x59) << "the circle, left of the cross";
}

//==============================================================================
TEST (TextFieldWithLabel, BuildsLabelAndFieldSideBySide)
{
    struct Case { int height; float font; };
    // The font is 0.8 of the height, with a floor of 8. A height of 30 gives 24, and heights of 10
    // and 5 both give 8.
    for (auto c : { Case { 10, 8.0f }, Case { 30, 24.0f }, Case { 5, 8.0f } })
    {
        // The label is 60 wide and the field 140, so the whole component is 200 wide.
        TextFieldWithLabel field ("name", "Name", "", 60, 140, c.height);
        EXPECT_EQ (field.getBounds().getWidth(), 200);
        EXPECT_EQ (field.getComponentID(), juce::String ("name"));
        EXPECT_EQ (field.label->getName(), juce::String ("lbl_name"));
        EXPECT_EQ (field.textEditor->getName(), juce::String ("txe_name"));
        EXPECT_EQ (field.textEditor->getBounds(), juce::Rectangle<int> (60, 0, 140, c.height));
        EXPECT_FLOAT_EQ (field.textEditor->getFont().getHeight(), c.font) << c.height;
        EXPECT_FLOAT_EQ (field.label->getFont().getHeight(), c.font) << c.height;
    }
}

TEST (TextFieldWithLabel, ForwardsItsEventsOnlyWhenSet)
{
    TextFieldWithLabel field ("id", "Label", "initial", 50, 100, 24);
    // None of the callbacks are set yet, and forwarding each event must then do nothing.
    field.textEditor->onReturnKey();
    field.textEditor->onEscapeKey();
    field.textEditor->onFocusLost();
    field.textEditor->onTextChange();

    juce::StringArray events;
    field.onTextChange = [&] (juce::String text) { events.add ("text " + text); };
    field.onReturnKey = [&] { events.add ("return"); };
    field.onEscapeKey = [&] { events.add ("escape"); };
    field.onFocusLost = [&] { events.add ("focus"); };

    field.textEditor->insertTextAtCaret ("!");
    // The text change arrives only after the message loop runs, and it carries the whole text,
    // "initial!".
    WidgetTest::pump (30);
    field.textEditor->onReturnKey();
    field.textEditor->onEscapeKey();
    field.textEditor->onFocusLost();
    EXPECT_EQ (events, juce::StringArray ({ "text initial!", "return", "escape", "focus" }));
}

//==============================================================================
TEST (TextEntryPanelWindow, TheFieldTakesTheFocusWithItsTextSelected)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "needs a display");

    WidgetTest::TestWindow window (1000, 600);
    MobileStyleTextEditor panel (0, {});
    panel.setBounds (window.getLocalBounds());
    window.addChildComponent (panel);
    // The loop runs for 50 ms so the window can appear before the panel is shown.
    WidgetTest::pump (50);

    panel.ShowHide (true, "Search in this page: ", "previous", 560, 36);
    // Focus arrives through the message loop, so the test waits for it.
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return panel.textEditor.hasKeyboardFocus (false); }));
    // All eight characters of "previous" are selected.
    EXPECT_EQ (panel.textEditor.getHighlightedRegion(), juce::Range<int> (0, 8));
    ASSERT_TRUE (WidgetTest::pumpUntil ([&] { return juce::approximatelyEqual (panel.getAlpha(), 1.0f); }));

    // A real click on the backdrop cancels.
    WidgetTest::realClick (window, { 20.0f, 550.0f });
    // A peer click on the backdrop hides the panel before realClick returns.
    EXPECT_FALSE (panel.isVisible());
}
