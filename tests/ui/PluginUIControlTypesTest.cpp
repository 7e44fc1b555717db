// The custom control types: each builds the kit's widget with the settings of its description.

#include "UiTestHelpers.h"
#include "widgets/WidgetTestHelpers.h"

#include <gtest/gtest.h>

using UiTest::build;
using UiTest::onePanel;
using UiTest::param;

namespace
{
// A 10 x 10 filled square in SVG markup. It gives a vector button a shape that parses into a
// non-empty path.
const char* const svgSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#000\"/></svg>";
} // namespace

TEST (PluginUIControlTypes, GroupsTakeStyleAndADarkerOutline)
{
    // Attribute text added to a Group, the style it must yield, and its exact outline colour.
    struct Case
    {
        const char* attributes;
        int style;
        juce::uint32 outline;
    };
    // Style names compare without case, so "framed" gives the framed style. "Custom" falls back to
    // filled, and no Style gives classic. The outline keeps the label colour's alpha and darkens
    // each channel, for example 0xE8 to 0x80 and 0xC8 to 0x6F. Without LabelColor the outline is
    // 0xFF8D8D8D.
    const Case cases[] = {
        { "LabelColor=\"0xD0C8C8CA\"", ZanCustomGroupComponent::classicStyle, 0xd06f6f70 },
        { "Style=\"Filled\"", ZanCustomGroupComponent::filledStyle, 0xff8d8d8d },
        { "Style=\"Custom\"", ZanCustomGroupComponent::filledStyle, 0xff8d8d8d },
        { "Style=\"framed\" LabelColor=\"0xFFE8F0F4\"", ZanCustomGroupComponent::framedStyle, 0xff808587 },
        { "Style=\"Classic\"", ZanCustomGroupComponent::classicStyle, 0xff8d8d8d },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // Each case builds its own interface whose one panel holds one Group.
        auto ui = build (onePanel (param ("ID=\"g\" Label=\"EQ\" Type=\"Group\" Width=\"200\" Height=\"100\" "
                                          + juce::String (c.attributes))));
        ASSERT_EQ (ui->groups.size(), 1);
        auto* g = ui->groups[0];
        EXPECT_EQ (g->style, c.style);
        EXPECT_EQ (g->findColour (juce::GroupComponent::outlineColourId).getARGB(), c.outline);
        EXPECT_EQ (g->getText(), "EQ");
        // The ID becomes both the component's name and its component ID.
        EXPECT_EQ (g->getName(), "g");
        EXPECT_EQ (g->getComponentID(), "g");
        // Without PosX and PosY, the default position of 5 places the group at (5, 5).
        EXPECT_EQ (g->getBounds(), juce::Rectangle<int> (5, 5, 200, 100));
    }

    auto centred = build (onePanel (param ("ID=\"g\" Type=\"Group\" LabelPosition=\"Center\"")));
    EXPECT_TRUE (centred->groups[0]->getTextLabelPosition().testFlags (juce::Justification::horizontallyCentred));
}

TEST (PluginUIControlTypes, ButtonsLatchOrReportClicks)
{
    // Resources are registered with an underscore where the descriptions write a dot, so btn.png
    // is found as btn_png. Names without an entry, such as none.png, resolve to nothing.
    UiTest::Resources resources;
    resources.addImage ("btn_png", 20, 60);
    resources.addImage ("icon_png", 16, 16);
    resources.addText ("shape_svg", svgSquare);

    // Parameters are built in document order, so each widget list below holds them in the order
    // written here.
    auto ui = build (onePanel (
        param ("ID=\"img_latch\" Type=\"ImgButton\" Default=\"1\"", "<ImgButton ButtonImage=\"btn.png\" ButtonType=\"Latch\" Frames=\"3\"/>")
        + param ("ID=\"img_lower\" Type=\"ImgButton\"", "<ImgButton ButtonImage=\"btn.png\" ButtonType=\"latch\" Mouse=\"false\"/>")
        + param ("ID=\"img_missing\" Type=\"ImgButton\"", "<ImgButton ButtonImage=\"none.png\"/>")
        + param ("ID=\"btn_VelocityCurve_Open\" Label=\"Edit Velocity Curve\" Type=\"SquareButton\" Width=\"150\"",
                 "<SquareButton ButtonType=\"Momentary\" Style=\"Round\"/>")
        + param ("ID=\"sq_latch\" Label=\"Cap\" Type=\"SquareButton\"",
                 "<SquareButton TextOn=\"On\" TextOff=\"Off\" ButtonImage=\"icon.png\" ButtonImageWidth=\"12\" Disabled=\"1\"/>")
        + param ("ID=\"single\" Type=\"SingleImgButton\" HelpText=\"Opens the list\"", "<SingleImgButton ButtonImage=\"icon.png\" Opacity=\"0.5\"/>")
        + param ("ID=\"single_missing\" Type=\"SingleImgButton\"", "<SingleImgButton/>")
        + param ("ID=\"svg_latch\" Type=\"SVGButton\"", "<SVGButton ButtonType=\"LATCHING\" SVGFile=\"shape.svg\" Opacity=\"0.3\"/>")
        + param ("ID=\"svg_moment\" Type=\"SVGButton\"", "<SVGButton ButtonType=\"Momentary\" SVGFile=\"gone.svg\" Opacity=\"0.3\" FadeOutMs=\"1000\"/>")
        + param ("ID=\"svg_zero\" Type=\"SVGButton\"", "<SVGButton FadeOutMs=\"0\"/>")),
        &resources);

    // Attached after building, so only reports caused by the test's own actions are recorded.
    UiTest::Reports reports;
    reports.attach (*ui);

    {
        SCOPED_TRACE ("ImgButton");
        // Two ImgButtons, not three: the one whose picture is not embedded is not built.
        ASSERT_EQ (ui->imgButtons.size(), 2);
        auto* latch = ui->imgButtons[0];
        // "Latch" makes the button latching, and Default 1 starts it on.
        EXPECT_TRUE (latch->latch);
        EXPECT_EQ (latch->frames, 3);
        EXPECT_TRUE (latch->getToggleState());
        // The synchronous notification delivers exactly one report, of value 0, before the check.
        latch->setToggleState (false, juce::sendNotificationSync);
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list.back().value, 0.0);

        auto* lower = ui->imgButtons[1];
        // The lower-case "latch" does not count, so this button is not latching.
        EXPECT_FALSE (lower->latch);
        bool self = true, children = true;
        // Mouse="false" makes the button ignore clicks both on itself and on its children.
        lower->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        ASSERT_TRUE (lower->onClick != nullptr);
        // onClick is called directly because the button takes no mouse input. It still reports 0
        // under its ID.
        lower->onClick();
        EXPECT_EQ (reports.list.back().id, "img_lower");
        EXPECT_EQ (reports.list.back().value, 0.0);
        reports.list.clear();
    }
    {
        SCOPED_TRACE ("SquareButton");
        // Five toggle buttons: the two SquareButtons, then the three SVGButtons, in document
        // order.
        ASSERT_EQ (ui->toggleButtons.size(), 5);
        auto* velocity = dynamic_cast<ZanSquareButton2*> (ui->toggleButtons[0]);
        ASSERT_NE (velocity, nullptr);
        // ButtonType Momentary sets momentary to 1, and Style Round makes the button round.
        EXPECT_EQ (velocity->momentary, 1);
        EXPECT_TRUE (velocity->round);
        // Without TextOn and TextOff, both texts take the Label. This button then gets no separate
        // caption, unlike sq_latch.
        EXPECT_EQ (velocity->textOn, "Edit Velocity Curve");
        EXPECT_EQ (velocity->textOff, "Edit Velocity Curve");
        velocity->onClick();
        // With no HelpText, a click reports but shows no bubble.
        EXPECT_EQ (ui->bubbleMessage, nullptr);
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list[0].id, "btn_VelocityCurve_Open");
        EXPECT_EQ (ui->getLabel ("label_for_btn_VelocityCurve_Open"), nullptr);

        auto* latching = dynamic_cast<ZanSquareButton2*> (ui->toggleButtons[1]);
        ASSERT_NE (latching, nullptr);
        EXPECT_EQ (latching->momentary, 0);
        EXPECT_EQ (latching->textOn, "On");
        EXPECT_EQ (latching->textOff, "Off");
        // Disabled="1" disables the button. Its picture and picture width are still taken from the
        // settings.
        EXPECT_FALSE (latching->isEnabled());
        EXPECT_TRUE (latching->buttonImage.isValid());
        EXPECT_EQ (latching->buttonImageWidth, 12);
        EXPECT_NE (ui->getLabel ("label_for_sq_latch"), nullptr);
        reports.list.clear();
    }
    {
        SCOPED_TRACE ("SingleImgButton shows its help text, then reports");
        // The SingleImgButton without ButtonImage is not built, leaving one.
        ASSERT_EQ (ui->singleImgButtons.size(), 1);
        auto* single = ui->singleImgButtons[0];
        // Opacity becomes the component's alpha.
        EXPECT_NEAR (single->getAlpha(), 0.5f, 0.01f);
        single->onClick();
        // A click shows a bubble titled with the HelpText and still reports under the button's ID.
        ASSERT_NE (ui->bubbleMessage, nullptr);
        EXPECT_EQ (ui->bubbleMessage->getTitle(), "Opens the list");
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list[0].id, "single");

        // A second bubble replaces the first.
        juce::Component::SafePointer<juce::BubbleMessageComponent> first (ui->bubbleMessage.get());
        single->onClick();
        EXPECT_EQ (first.getComponent(), nullptr);
        EXPECT_NE (ui->bubbleMessage, nullptr);
        reports.list.clear();
    }
    {
        SCOPED_TRACE ("SVGButton");
        // Indices 2 to 4 follow the two SquareButtons in the shared toggle list.
        auto* latch = dynamic_cast<ZanSVGButton*> (ui->toggleButtons[2]);
        auto* moment = dynamic_cast<ZanSVGButton*> (ui->toggleButtons[3]);
        auto* zero = dynamic_cast<ZanSVGButton*> (ui->toggleButtons[4]);
        ASSERT_TRUE (latch != nullptr && moment != nullptr && zero != nullptr);
        // "LATCHING" in capitals still counts as latching, and the shape comes from the embedded
        // shape.svg.
        EXPECT_TRUE (latch->latch);
        EXPECT_FLOAT_EQ (latch->opacity, 0.3f);
        EXPECT_FALSE (latch->shape.isEmpty());
        // Without FadeOutMs the step is 0.16, while FadeOutMs 1000 gives 0.04.
        EXPECT_FLOAT_EQ (latch->fadeStep, 0.16f);
        EXPECT_FALSE (moment->latch);
        // The momentary button, whose SVG file is missing, keeps opacity 1 and an empty shape
        // despite Opacity 0.3.
        EXPECT_FLOAT_EQ (moment->opacity, 1.0f);
        EXPECT_TRUE (moment->shape.isEmpty());
        EXPECT_FLOAT_EQ (moment->fadeStep, 0.04f);
        // A fade time of 0 must still produce a finite step.
        EXPECT_TRUE (std::isfinite (zero->fadeStep));
        moment->onClick();
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list[0].id, "svg_moment");
    }
}

TEST (PluginUIControlTypes, KnobsAndSlidersTakeRangeSensitivityAndLook)
{
    UiTest::Resources resources;
    resources.addImage ("strip_png", 32, 320);
    resources.addImage ("thumb_png", 20, 10);

    // In this order, k1, k2 and cs go to the sliders list. The image knob and the image sliders go
    // to lists of their own.
    auto ui = build (onePanel (
        param ("ID=\"k1\" Type=\"CustomKnob\" Width=\"60\" Height=\"60\" Min=\"0\" Max=\"10\" Default=\"4\"",
               "<CustomKnob NotchColor=\"0xFF00FF00\" BackgroundColor=\"#FFFF0000\" InnerLabel=\"VOL\" ShowTextBox=\"1\" RadiusReduction=\"6\"/>")
        + param ("ID=\"k2\" Type=\"CustomKnob\" Width=\"200\" Height=\"150\" Shadow=\"0x80000000,4,2,3\"", "<CustomKnob/>")
        + param ("ID=\"cs\" Type=\"CustomSlider\" PosX=\"7\" PosY=\"8\" Width=\"120\" Height=\"20\"",
                 "<CustomSlider Color=\"0xFF123456\" CornerSize=\"3\"/>")
        + param ("ID=\"ik\" Type=\"ImgKnob\" Width=\"32\" Height=\"32\"", "<ImgKnob KnobImage=\"strip.png\" Frames=\"10\" Endless=\"true\" Disabled=\"true\"/>")
        + param ("ID=\"ik_missing\" Type=\"ImgKnob\"", "<ImgKnob KnobImage=\"nothing.png\"/>")
        + param ("ID=\"is_tall\" Type=\"ImgSlider\" Width=\"40\" Height=\"300\" Shadow=\"0x20FF0000,3,1,5\"", "<ImgSlider SliderImage=\"thumb.png\"/>")
        + param ("ID=\"is_short\" Type=\"ImgSlider\" Width=\"40\" Height=\"100\"", "<ImgSlider SliderImage=\"thumb.png\"/>")),
        &resources);

    ASSERT_EQ (ui->sliders.size(), 3);
    auto* k1 = dynamic_cast<ZanCustomKnob*> (ui->sliders[0]);
    ASSERT_NE (k1, nullptr);
    // NotchColor sets the thumb colour. The background colour is written in #AARRGGBB form and
    // read the same as the 0x form.
    EXPECT_EQ (k1->getKnobColour (juce::Slider::thumbColourId), juce::Colour (0xff00ff00));
    // Colour text is read in every form the framework's colour reader knows.
    EXPECT_EQ (k1->getKnobColour (juce::Slider::backgroundColourId), juce::Colour (0xffff0000));
    // With no setting, the text box outline is 0xFF606060.
    EXPECT_EQ (k1->getKnobColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0xff606060));
    EXPECT_EQ (k1->innerLabel, "VOL");
    EXPECT_FLOAT_EQ (k1->radiusReduction, 6.0f);
    // ShowTextBox places the value box below the knob.
    EXPECT_EQ (k1->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // Drag sensitivity follows the size: the 60 x 60 knob gets 128 and the 200 x 150 knob gets
    // 200.
    EXPECT_EQ (k1->getMouseDragSensitivity(), 128);
    EXPECT_EQ (k1->getValue(), 4.0);
    EXPECT_EQ (k1->getMaximum(), 10.0);
    EXPECT_EQ (ui->sliders[1]->getMouseDragSensitivity(), 200);
    // Only k2 has a Shadow attribute, so exactly one drop shadow exists.
    EXPECT_EQ (ui->dropShadows.size(), 1);

    auto* cs = dynamic_cast<ZanCustomSlider*> (ui->sliders[2]);
    ASSERT_NE (cs, nullptr);
    EXPECT_EQ (cs->getBounds(), juce::Rectangle<int> (7, 8, 120, 20));
    EXPECT_EQ (cs->colour, juce::Colour (0xff123456));
    EXPECT_FLOAT_EQ (cs->cornerSize, 3.0f);

    // The ImgKnob naming a missing picture is not built, leaving one.
    ASSERT_EQ (ui->imgKnobs.size(), 1);
    EXPECT_EQ (ui->imgKnobs[0]->frames, 10);
    // Endless clears stopAtEnd so the rotation wraps, and Disabled="true" disables the knob.
    EXPECT_FALSE (ui->imgKnobs[0]->getRotaryParameters().stopAtEnd);
    EXPECT_FALSE (ui->imgKnobs[0]->isEnabled());

    ASSERT_EQ (ui->imgSliders.size(), 2);
    // The 300-pixel-tall image slider gets 128 and the 100-pixel one gets 100.
    EXPECT_EQ (ui->imgSliders[0]->getMouseDragSensitivity(), 128);
    EXPECT_EQ (ui->imgSliders[1]->getMouseDragSensitivity(), 100);
    EXPECT_TRUE (ui->imgSliders[0]->shadowEnabled);
    // The shadow colour is expected fully opaque though written with alpha 0x20. The Shadow
    // value's fourth number becomes shadowBaseY.
    EXPECT_EQ (ui->imgSliders[0]->shadow.colour, juce::Colour (0xffff0000));
    EXPECT_EQ (ui->imgSliders[0]->shadowBaseY, 5);

    // Lookups go through the lists in order: sliders, then image knobs, then image sliders.
    EXPECT_EQ (ui->getSlider ("ik"), ui->imgKnobs[0]);
    EXPECT_EQ (ui->getSlider ("is_short"), ui->imgSliders[1]);

    UiTest::Reports reports;
    reports.attach (*ui);
    // With a synchronous notification, the report arrives before it is checked, carrying the
    // knob's ID and new value.
    k1->setValue (7.0, juce::sendNotificationSync);
    ASSERT_EQ (reports.list.size(), 1u);
    EXPECT_EQ (reports.list[0].id, "k1");
    EXPECT_EQ (reports.list[0].value, 7.0);
}

TEST (PluginUIControlTypes, ListsAndChoosersKeepTheirItemsAndReportChoices)
{
    UiTest::Resources resources;
    resources.addImage ("slides_png", 500, 40);

    auto ui = build (onePanel (
        param ("ID=\"cmb\" Label=\"Program\" Type=\"CustomComboBox\" Height=\"32\" Default=\"3\"",
               "<CustomComboBox TextColor=\"0xFF00FFFF\" ItemHeight=\"24\" ItemWidth=\"-5\">"
               "<Item ID=\"1\" Text=\"One\"/><Item ID=\"2\" Text=\"-\"/><Item ID=\"3\" Text=\"Three\"/></CustomComboBox>")
        + param ("ID=\"cmb_top\" Label=\"Top\" Type=\"CustomComboBox\" Height=\"10\"", "<CustomComboBox LabelPosition=\"Top\"/>")
        + param ("ID=\"roll\" Label=\"R\" Type=\"RollerBox\" Default=\"3\"",
                 "<RollerBox><Item ID=\"1\" Text=\"a\" Value=\"10\"/><Item ID=\"3\" Text=\"b\" Value=\"30\"/>"
                 "<Item ID=\"3\" Text=\"c\"/></RollerBox>")
        + param ("ID=\"sel\" Type=\"ImgSlideSelector\" Min=\"0\" Max=\"10\" Width=\"100\" Height=\"40\"",
                 "<ImgSlideSelector SlideImage=\"slides.png\" Frames=\"5\" ShowArrows=\"1\" ArrowColor=\"0xFF0000FF\"/>")
        + param ("ID=\"tbl\" Type=\"TableList\" Width=\"300\" Height=\"200\"",
                 "<TableList AllowSelection=\"multi\" RowHeight=\"20\" HeaderHeight=\"18\" ReadOnly=\"1\">"
                 "<Column Title=\"Name\" Width=\"120\" Sortable=\"1\"/><Column Title=\"Value\" Width=\"80\"/></TableList>")
        + param ("ID=\"tbl_none\" Type=\"TableList\"", "<TableList AllowSelection=\"Multiple\"/>")
        + param ("ID=\"menu\" Label=\"Menu\" Type=\"SlideMenu\" PosX=\"300\" Width=\"200\" Height=\"300\"",
                 "<SlideMenu ItemHeight=\"40\"><Item ID=\"1\" Text=\"Open\" Shortcut=\"O\"/><Item ID=\"2\" Text=\"-\"/></SlideMenu>")),
        &resources);

    UiTest::Reports reports;
    reports.attach (*ui);

    {
        SCOPED_TRACE ("CustomComboBox");
        // Both CustomComboBox Parameters are built, in document order.
        ASSERT_EQ (ui->customComboBoxes.size(), 2);
        auto* box = ui->customComboBoxes[0];
        // The "-" item counts as an item but is marked as a separator.
        EXPECT_EQ (box->getNumItems(), 3);
        EXPECT_TRUE (box->items[1]->isSeparator);
        // Default 3 selects the item whose ID is 3.
        EXPECT_EQ (box->getSelectedId(), 3);
        EXPECT_EQ (box->itemHeight, 24);
        // A negative ItemWidth is read as 0.
        EXPECT_EQ (box->itemWidth, 0);
        // The box font follows the control's height: 21 for Height 32 and 6 for Height 10.
        EXPECT_FLOAT_EQ (box->boxFont.getHeight(), 21.0f);
        EXPECT_FLOAT_EQ (ui->customComboBoxes[1]->boxFont.getHeight(), 6.0f);
        // A caption sits on the left unless LabelPosition is Top.
        EXPECT_TRUE (ui->getLabel ("label_for_cmb")->isAttachedOnLeft());
        EXPECT_FALSE (ui->getLabel ("label_for_cmb_top")->isAttachedOnLeft());
        EXPECT_TRUE (reports.list.empty());

        // onSelectionChanged is called by hand after selecting. The report carries the selected
        // ID, 1.
        box->setSelectedId (1);
        box->onSelectionChanged();
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list[0].value, 1.0);
        reports.list.clear();
    }
    {
        SCOPED_TRACE ("RollerBox starts on the last item of its default ID without reporting");
        ASSERT_EQ (ui->rollerBoxes.size(), 1);
        auto* roller = ui->rollerBoxes[0];
        // With IDs 1, 3, 3 and Default 3, the last item with that ID is selected, at index 2.
        EXPECT_EQ (roller->getSelectedIndex(), 2);
        // The Value attribute becomes the item's value.
        EXPECT_EQ ((int) roller->items[1].itemValue, 30);
        EXPECT_TRUE (reports.list.empty());
        // The report carries the index passed in, 1, not the ID of that item, which is 3.
        roller->onItemChanged (1);
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list[0].value, 1.0);
        reports.list.clear();
    }
    {
        SCOPED_TRACE ("ImgSlideSelector reports the value of a frame");
        ASSERT_EQ (ui->imgSlideSelectors.size(), 1);
        auto* sel = ui->imgSlideSelectors[0];
        EXPECT_EQ (sel->getNumFrames(), 5);
        EXPECT_TRUE (sel->showArrows);
        EXPECT_EQ (sel->arrowColour, juce::Colour (0xff0000ff));
        // Frame 3 of 5 lies three quarters of the way along the range: 3 / (5 - 1) x (10 - 0) =
        // 7.5.
        sel->onFrameChanged (3);
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_DOUBLE_EQ (reports.list[0].value, 7.5);
    }
    {
        SCOPED_TRACE ("TableList");
        ASSERT_EQ (ui->tableLists.size(), 2);
        auto* table = ui->tableLists[0];
        // "multi" turns on multiple selection.
        EXPECT_TRUE (table->allowSelection);
        // Gives a table three rows, selects row 0, then adds row 1 without clearing the first.
        // Returns how many rows stay selected.
        const auto selectTwoRows = [] (ZanTableList& t)
        {
            t.numRows = 3;
            t.tableListBox.updateContent();
            t.tableListBox.selectRow (0);
            t.tableListBox.selectRow (1, false, false);
            return t.tableListBox.getNumSelectedRows();
        };
        EXPECT_EQ (selectTwoRows (*table), 2);
        // "Multiple" is not recognised, so the second table keeps only one selected row.
        EXPECT_EQ (selectTwoRows (*ui->tableLists[1]), 1);
        EXPECT_TRUE (table->readOnly);
        EXPECT_EQ (table->tableListBox.getRowHeight(), 20);
        EXPECT_EQ (table->tableListBox.getHeader().getNumColumns (true), 2);
        EXPECT_FALSE (ui->tableLists[1]->allowSelection);
    }
    {
        SCOPED_TRACE ("SlideMenu covers the interface wherever it is placed");
        ASSERT_EQ (ui->slideMenus.size(), 1);
        auto* menu = ui->slideMenus[0];
        // PosX 300 and the 200 x 300 size are overridden: the menu covers the whole 1024 x 512
        // interface.
        EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
        EXPECT_EQ (menu->getItemHeight(), 40);
        // Both items count, the separator included.
        EXPECT_EQ (menu->getItems().size(), 2);
    }
}

TEST (PluginUIControlTypes, DisplaysAndEntriesTakeTheirSettings)
{
    UiTest::Resources resources;
    resources.addImage ("needle_png", 50, 250);
    resources.addImage ("anim_png", 20, 80);
    resources.addImage ("knob_png", 10, 10);
    resources.addText ("help_htm", "<p>Hello <b>help</b></p>");

    auto ui = build (onePanel (
        param ("ID=\"vu\" Type=\"vuMeter\"", "<vuMeter Green=\"6\" Yellow=\"2\" Red=\"1\"/>")
        + param ("ID=\"vu_hold\" Type=\"vuMeter\"", "<vuMeter HoldTime=\"20\" dbMin=\"-64\" dbMax=\"6\"/>")
        + param ("ID=\"vu3\" Label=\"Out\" Type=\"vuMeter3\" Width=\"20\" Height=\"100\"",
                 "<vuMeter3 Orientation=\"1\" HoldTime=\"0\" ColorRed=\"0xFF400000\"/>")
        + param ("ID=\"needle\" Type=\"NeedleVuMeter\"", "<NeedleVuMeter NeedleImage=\"needle.png\" Frames=\"5\"/>")
        + param ("ID=\"anim\" Type=\"ImgAnimation\"", "<ImgAnimation AnimationImage=\"anim.png\" Frames=\"4\"/>")
        + param ("ID=\"led_TremoloRate\" Type=\"LED\" Width=\"16\" Height=\"16\"", "<LED Color=\"0xFFFF8000\"/>")
        + param ("ID=\"pad\" Type=\"PadXY\" Width=\"100\" Height=\"100\"",
                 "<PadXY KnobImage=\"knob.png\" ParameterID_X=\"px\" ParameterID_Y=\"py\"/>")
        + param ("ID=\"kbd\" Type=\"Keyboard\" Width=\"300\" Height=\"60\"",
                 "<Keyboard StartNote=\"72\" Channel=\"40\" VisibleNotes=\"10\"/>")
        + param ("ID=\"field\" Label=\"Name\" Type=\"TextField\" PosX=\"3\" PosY=\"4\" Width=\"200\" Height=\"24\"",
                 "<TextField LabelWidth=\"60\" MaxLength=\"8\"/>")
        + param ("ID=\"text_Help\" Type=\"HtmlView\" Width=\"400\" Height=\"300\"", "<HtmlView src=\"docs/help.htm\" MobileStyle=\"1\"/>")
        + param ("ID=\"html_empty\" Type=\"HtmlView\"", "<HtmlView/>")
        + param ("ID=\"rock\" Label=\"Tremolo\" Type=\"RockerSwitch\" Default=\"1\"",
                 "<RockerSwitch SwitchColor=\"0xFF112233\" Style=\"rounded\" Version=\"2\"/>")
        + param ("ID=\"rock2\" Type=\"RockerSwitch\"", "<RockerSwitch Style=\"Rounded\" OnColor=\"0xFF00FF00\"/>")),
        &resources);

    // vuMeter and vuMeter3 controls go into separate lists.
    ASSERT_EQ (ui->vuMeters.size(), 2);
    // Green 6 + Yellow 2 + Red 1 gives 9 segment colours.
    EXPECT_EQ (ui->vuMeters[0]->segmentColours.size(), 9);
    // Without dbMin and dbMax, both stay 0.
    EXPECT_EQ (ui->vuMeters[0]->dbMin, 0.0f);
    EXPECT_EQ (ui->vuMeters[0]->dbMax, 0.0f);
    // Without HoldTime the meter holds for 30 frames. HoldTime 20 gives 300.
    EXPECT_EQ (ui->vuMeters[0]->holdFrames, 30);
    EXPECT_EQ (ui->vuMeters[1]->holdFrames, 300);

    ASSERT_EQ (ui->vuMeters3.size(), 1);
    // Orientation 1 means left to right.
    EXPECT_EQ (ui->vuMeters3[0]->orientation, ZanVuMeter3::leftToRight);
    // HoldTime 0 still gives 30 hold frames and leaves peak hold on.
    EXPECT_EQ (ui->vuMeters3[0]->holdFrames, 30);
    EXPECT_TRUE (ui->vuMeters3[0]->holdPeak);
    EXPECT_EQ (ui->vuMeters3[0]->colourRed, juce::Colour (0xff400000));
    // Colours not given keep their defaults, such as the framework's green.
    EXPECT_EQ (ui->vuMeters3[0]->colourGreen, juce::Colours::green);
    EXPECT_EQ (ui->vuMeters3[0]->getBounds(), juce::Rectangle<int> (5, 5, 20, 100));

    ASSERT_EQ (ui->needleVuMeters.size(), 1);
    EXPECT_EQ (ui->needleVuMeters[0]->frames, 5);
    ASSERT_EQ (ui->imgAnimations.size(), 1);
    EXPECT_EQ (ui->imgAnimations[0]->frames, 4);
    ASSERT_EQ (ui->leds.size(), 1);
    EXPECT_EQ (ui->leds[0]->colour, juce::Colour (0xffff8000));

    {
        SCOPED_TRACE ("PadXY reports x, then y, under their own IDs");
        ASSERT_EQ (ui->padsXY.size(), 1);
        UiTest::Reports reports;
        reports.attach (*ui);
        ui->padsXY[0]->onPadMoved (0.25f, 0.75f);
        ASSERT_EQ (reports.list.size(), 2u);
        // x and y are reported in that order, under the IDs named by ParameterID_X and
        // ParameterID_Y, not under the pad's own ID.
        EXPECT_EQ (reports.list[0].id, "px");
        EXPECT_EQ (reports.list[0].value, 0.25);
        EXPECT_EQ (reports.list[1].id, "py");
    }
    {
        SCOPED_TRACE ("Keyboard");
        ASSERT_EQ (ui->keyboards.size(), 1);
        auto* kbd = ui->keyboards[0];
        EXPECT_EQ (kbd->getRangeStart(), 72);
        // StartNote 72 with 10 visible notes gives a range ending at 84.
        EXPECT_EQ (kbd->getRangeEnd(), 84);
        // 300 pixels over 10 visible notes gives 30-pixel keys.
        EXPECT_FLOAT_EQ (kbd->getKeyWidth(), 30.0f);
        // Channel 40 is limited to 16.
        EXPECT_EQ (kbd->getMidiChannel(), 16);
        EXPECT_EQ (kbd->getLowestVisibleKey(), 72);

        std::vector<juce::MidiMessage> notes;
        ui->onMidiMessage = [&notes] (const juce::MidiMessage& m) { notes.push_back (m); };
        // The note's channel, 3, is kept. Velocity 1.0 arrives as 127 and 0.5 as 64.
        ui->keyboardState.noteOn (3, 64, 1.0f);
        ui->keyboardState.noteOff (3, 64, 0.5f);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_TRUE (notes[0].isNoteOn());
        EXPECT_EQ (notes[0].getVelocity(), 127);
        EXPECT_EQ (notes[0].getChannel(), 3);
        EXPECT_TRUE (notes[1].isNoteOff());
        EXPECT_EQ (notes[1].getVelocity(), 64);
    }
    {
        SCOPED_TRACE ("TextField");
        ASSERT_EQ (ui->textFields.size(), 1);
        // PosX and PosY place the field at (3, 4).
        EXPECT_EQ (ui->textFields[0]->getBounds().getPosition(), juce::Point<int> (3, 4));
        EXPECT_EQ (ui->textFields[0]->getComponentID(), "field");
    }
    {
        SCOPED_TRACE ("HtmlView shows the page named by the last part of its source");
        ASSERT_EQ (ui->htmlViews.size(), 2);
        // src "docs/help.htm" resolves to the help_htm resource, and the markup is removed,
        // leaving "Hello help".
        EXPECT_TRUE (ui->htmlViews[0]->textEditor->getText().contains ("Hello help"));
        EXPECT_TRUE (ui->htmlViews[0]->mobileStyle);
        EXPECT_FALSE (ui->htmlViews[0]->showLinkTooltips);
        // An HtmlView without src is built with empty text.
        EXPECT_TRUE (ui->htmlViews[1]->textEditor->isEmpty());
    }
    {
        SCOPED_TRACE ("RockerSwitch");
        // The two rocker switches are the only toggle buttons in this interface, at indices 0 and
        // 1.
        auto* rock = dynamic_cast<ZanRockerSwitch*> (ui->toggleButtons[0]);
        auto* rock2 = dynamic_cast<ZanRockerSwitch*> (ui->toggleButtons[1]);
        ASSERT_TRUE (rock != nullptr && rock2 != nullptr);
        EXPECT_TRUE (rock->getToggleState());
        EXPECT_EQ (rock->onColour, juce::Colour (0xff112233));
        // Style is compared with case: "rounded" gives corner size 0, while "Rounded" gives 7.
        EXPECT_FLOAT_EQ (rock->cornerSize, 0.0f);
        // Version 2 selects the second paint function, and no Version selects the first.
        EXPECT_TRUE (rock->paintVersion == &ZanRockerSwitch::paint_Version2);
        EXPECT_FLOAT_EQ (rock2->cornerSize, 7.0f);
        // OnColor sets the same on-colour as SwitchColor.
        EXPECT_EQ (rock2->onColour, juce::Colour (0xff00ff00));
        EXPECT_TRUE (rock2->paintVersion == &ZanRockerSwitch::paint_Version1);
        EXPECT_NE (ui->getLabel ("label_for_rock"), nullptr);

        UiTest::Reports reports;
        reports.attach (*ui);
        // Turning the switch off reports 0 under its ID.
        rock->setToggleState (false, juce::sendNotificationSync);
        ASSERT_EQ (reports.list.size(), 1u);
        EXPECT_EQ (reports.list[0].id, "rock");
        EXPECT_EQ (reports.list[0].value, 0.0);
    }
}

// Values a description may hold that give a control nothing to divide by: every such control is built, painted and
// updated with awkward values without dividing by zero, handing a NaN to an integer or tripping a framework check.
TEST (PluginUIControlTypes, DegenerateSettingsBuildPaintAndUpdateSafely)
{
    UiTest::Resources resources;
    resources.addImage ("strip_png", 40, 120);
    resources.addImage ("knob_png", 10, 10);

    struct Case
    {
        const char* what;
        const char* parameter;
    };
    // Each parameter text finishes the opening Parameter tag and adds the settings element. The
    // test adds the ID and the closing tag.
    const Case cases[] = {
        { "needle meter of 0 frames", "Type=\"NeedleVuMeter\"><NeedleVuMeter NeedleImage=\"strip.png\" Frames=\"0\"/>" },
        { "slide selector of 0 frames", "Type=\"ImgSlideSelector\"><ImgSlideSelector SlideImage=\"strip.png\" Frames=\"0\"/>" },
        { "slide selector Min == Max", "Type=\"ImgSlideSelector\" Min=\"2\" Max=\"2\"><ImgSlideSelector SlideImage=\"strip.png\" Frames=\"4\"/>" },
        { "slide selector without image", "Type=\"ImgSlideSelector\"><ImgSlideSelector Frames=\"3\"/>" },
        { "animation of 0 frames", "Type=\"ImgAnimation\"><ImgAnimation AnimationImage=\"strip.png\" Frames=\"0\"/>" },
        { "dB meter with an empty range", "Type=\"vuMeter\"><vuMeter Green=\"4\" Red=\"1\"/>" },
        { "dB meter3 with an empty range", "Type=\"vuMeter3\"><vuMeter3 dbMin=\"0\" dbMax=\"0\"/>" },
        { "dB meter3 turned round", "Type=\"vuMeter3\"><vuMeter3 dbMin=\"6\" dbMax=\"-60\" YellowLevel=\"-100\"/>" },
        { "vector button fading in 0 ms", "Type=\"SVGButton\"><SVGButton FadeOutMs=\"0\" ButtonType=\"Momentary\"/>" },
        { "keyboard of 0 visible notes", "Type=\"Keyboard\" Width=\"200\"><Keyboard VisibleNotes=\"0\"/>" },
        { "keyboard of negative visible notes", "Type=\"Keyboard\" Width=\"200\"><Keyboard VisibleNotes=\"-3\" StartNote=\"200\" EndNote=\"-4\"/>" },
        { "custom knob Min == Max", "Type=\"CustomKnob\" Min=\"5\" Max=\"5\" Default=\"5\"><CustomKnob/>" },
        { "custom slider Min > Max", "Type=\"CustomSlider\" Min=\"5\" Max=\"1\" Step=\"-1\"><CustomSlider/>" },
        { "slider Min == Max", "Type=\"Slider\" Min=\"1\" Max=\"1\"><Slider SkewFactor=\"-2\"/>" },
        { "image slider Min == Max of no size", "Type=\"ImgSlider\" Min=\"0\" Max=\"0\" Width=\"0\" Height=\"0\"><ImgSlider SliderImage=\"knob.png\"/>" },
        { "image knob Min == Max", "Type=\"ImgKnob\" Min=\"3\" Max=\"3\"><ImgKnob KnobImage=\"strip.png\" Frames=\"0\"/>" },
        { "numbers that are no numbers", "Type=\"CustomKnob\" Min=\"nan\" Max=\"inf\" Default=\"1e999\" LabelSize=\"-4\"><CustomKnob/>" },
        { "table of no row height", "Type=\"TableList\"><TableList RowHeight=\"-5\" HeaderHeight=\"-2\"><Column Width=\"-10\"/></TableList>" },
        { "control of negative size", "Type=\"CustomSlider\" Width=\"-40\" Height=\"-9\" Shadow=\"0xFF000000,-3\"><CustomSlider/>" },
        { "roller box without items", "Type=\"RollerBox\" Default=\"4\"><RollerBox/>" },
        { "pad of large margins", "Type=\"PadXY\" Width=\"20\" Height=\"20\"><PadXY KnobImage=\"knob.png\" MarginX=\"50\" MarginY=\"-50\"/>" },
        { "text field of no size", "Type=\"TextField\" Width=\"0\" Height=\"0\"><TextField LabelWidth=\"-20\" MaxLength=\"-1\"/>" },
        { "huge numbers", "Type=\"CustomComboBox\" Default=\"1e300\"><CustomComboBox><Item ID=\"99999999999\" Text=\"a\"/></CustomComboBox>" },
    };

    // Values inside, outside and far beyond any range, including infinity and NaN, are sent to
    // each control in turn.
    const double values[] = { 0.0, 0.5, 1.0, -1.0, 2.0, 1.0e30, -1.0e30, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN() };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case builds a fresh interface with one control, whose ID is x.
        auto ui = build (onePanel ("<Parameter ID=\"x\" " + juce::String (c.parameter) + "</Parameter>"), &resources);
        ASSERT_EQ (ui->panels.size(), 1);
        // Every case must build at least one component, so a control that is skipped cannot pass
        // unnoticed.
        ASSERT_GT (ui->panels[0]->getNumChildComponents(), 0);
        // The single page is selected before its control is updated and painted.
        ui->tabbedComponent->setCurrentTabIndex (0);

        for (const auto v : values)
        {
            // Each value is pushed to the control and followed by a full paint, so a bad value
            // fails the paint that follows it.
            ui->Update ("x", v);
            WidgetTest::paint (*ui);
        }

        // The frame index must stay within 0 to frames - 1, which requires at least one frame even
        // when the description asks for 0.
        for (auto* m : ui->needleVuMeters)
            EXPECT_TRUE (m->currentFrame >= 0 && m->currentFrame < m->frames);
        for (auto* s : ui->imgSlideSelectors)
            EXPECT_TRUE (s->getCurrentFrame() >= 0 && s->getCurrentFrame() < s->getNumFrames());
        for (auto* a : ui->imgAnimations)
            EXPECT_TRUE (a->currentFrame >= 0 && a->currentFrame < a->frames);
        // Meter levels stay within 0 to 1 whatever dB range was written.
        for (auto* m : ui->vuMeters)
            EXPECT_TRUE (m->level >= 0.0f && m->level <= 1.0f);
        for (auto* m : ui->vuMeters3)
            EXPECT_TRUE (m->level >= 0.0f && m->level <= 1.0f);
        // Key width must stay finite and positive even for 0 or negative visible notes.
        for (auto* k : ui->keyboards)
            EXPECT_TRUE (std::isfinite (k->getKeyWidth()) && k->getKeyWidth() > 0.0f);
        for (auto* s : ui->sliders)
        {
            EXPECT_TRUE (std::isfinite (s->getValue()));
            // The built range must stay non-empty even where the description wrote Min == Max or
            // Min > Max.
            EXPECT_LT (s->getMinimum(), s->getMaximum());
        }
        for (auto* b : ui->toggleButtons)
        {
            // Only the vector buttons are checked, for a finite fade step.
            if (auto* svg = dynamic_cast<ZanSVGButton*> (b))
            {
                EXPECT_TRUE (std::isfinite (svg->fadeStep));
            }
        }
    }
}
