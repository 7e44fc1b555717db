// The reader of the XML UI description: the document, its panels, restrictions, the steps shared by all control
// types, and the framework's stock types, built without a window.

#include "UiTestHelpers.h"
#include "widgets/WidgetTestHelpers.h"

#include <gtest/gtest.h>

using UiTest::build;
using UiTest::onePanel;
using UiTest::param;

// Checks which element names the reader accepts at each level: the root, the MainWindow that holds
// the panels, the panels and their parameters, and a parameter's settings element.
TEST (PluginUIReader, DocumentRootAndPanelsFollowTheirNameRules)
{
    {
        // Plain text, a root named Products and an empty string all give no usable root, so every
        // field keeps its constructor value: 640 x 480, no tabs, and every lookup by ID returns
        // null.
        SCOPED_TRACE ("not XML, and a root of another name, leave the interface as constructed");
        for (const auto* text : { "no xml at all", "<Products Width=\"100\"/>", "" })
        {
            auto ui = build (text);
            EXPECT_EQ (ui->width, 640);
            EXPECT_EQ (ui->height, 480);
            EXPECT_EQ (ui->tabbedComponent->getNumTabs(), 0);
            EXPECT_EQ (ui->getSlider ("x"), nullptr);
            EXPECT_EQ (ui->getLabel ("x"), nullptr);
            EXPECT_EQ (ui->getTabContentComponentByTabID ("panel_main"), nullptr);
        }
    }
    {
        // With no MainWindow child no panel is read, yet the root's Width, Height and TabHeight
        // still set the bounds to 300 x 200 and the tab bar depth to 40.
        SCOPED_TRACE ("a lower-case root is read; without MainWindow only the root's settings apply");
        auto ui = build ("<product Code=\"C\" Name=\"N\" Width=\"300\" Height=\"200\" TabHeight=\"40\"/>");
        EXPECT_EQ (ui->uiCode, "C");
        EXPECT_EQ (ui->uiName, "N");
        EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
        EXPECT_EQ (ui->tabbedComponent->getTabBarDepth(), 40);
        EXPECT_EQ (ui->panels.size(), 0);
    }
    {
        // Case rules traced through this text: mainwindow and the settings element customknob
        // match ignoring case, while the lower-case panel, the lower-case parameter and the Type
        // customknob are skipped. A panel with SpecialFunction AudioMidiSettings is skipped
        // together with its Parameter.
        SCOPED_TRACE ("Panel and Parameter must match exactly; a settings element's name ignores case");
        auto ui = build ("<Product><mainwindow>"
                         "<panel ID=\"lower\" Name=\"LOWER\"/>"
                         "<Panel ID=\"p1\" Name=\"ONE\">"
                         "<parameter ID=\"ignored\" Type=\"ToggleButton\"/>"
                         "<Parameter ID=\"knob\" Type=\"CustomKnob\"><customknob/></Parameter>"
                         "<Parameter ID=\"typo\" Type=\"customknob\"><CustomKnob/></Parameter>"
                         "</Panel>"
                         "<Panel SpecialFunction=\"AudioMidiSettings\" ID=\"skipped\" Name=\"DEVICE\">"
                         "<Parameter ID=\"never\" Type=\"ToggleButton\"/></Panel>"
                         "<Panel ID=\"p2\" Name=\"TWO\" Color=\"0xFF102030\"/>"
                         "</mainwindow></Product>");
        // Just p1 and p2 remain, so the tabs are ONE and TWO, and p2's Color becomes the
        // background of tab index 1.
        ASSERT_EQ (ui->panels.size(), 2);
        EXPECT_EQ (ui->tabbedComponent->getTabNames(), juce::StringArray ({ "ONE", "TWO" }));
        EXPECT_EQ (ui->tabbedComponent->getTabBackgroundColour (1), juce::Colour (0xff102030));
        EXPECT_EQ (ui->panels[0]->getDescription(), "Panel: ONE");
        // No toggle exists: one sits under a lower-case parameter and the other inside the skipped
        // special panel.
        EXPECT_TRUE (ui->toggleButtons.isEmpty());
        // Of the two knob parameters, the one whose Type is spelled CustomKnob builds a slider,
        // and that slider is a ZanCustomKnob.
        ASSERT_EQ (ui->sliders.size(), 1);
        EXPECT_EQ (ui->sliders[0]->getComponentID(), "knob");
        EXPECT_NE (dynamic_cast<ZanCustomKnob*> (ui->sliders[0]), nullptr);
    }
}

// Per the table, one panel gives depth 0 whatever TabHeight says. With two panels, a positive
// TabHeight sets the depth, 0 gives 0, and a negative or absent TabHeight keeps the framework's
// depth.
TEST (PluginUIReader, TabBarDepthFollowsThePanelCount)
{
    struct Case
    {
        const char* rootAttributes;
        int panelCount;
        int expectedDepth; // -1: the framework's own depth
    };
    const Case cases[] = { { "TabHeight=\"40\"", 1, 0 },  { "TabHeight=\"40\"", 2, 40 }, { "TabHeight=\"0\"", 2, 0 },
                           { "TabHeight=\"-3\"", 2, -1 }, { "", 2, -1 } };

    // The framework's depth is read from a PluginUI that never parsed anything, so the -1 cases
    // compare against whatever the constructor leaves.
    const auto frameworkDepth = PluginUI().tabbedComponent->getTabBarDepth();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rootAttributes) + ", panels: " + juce::String (c.panelCount));
        juce::String panels;
        // Builds panelCount panels with distinct IDs p0, p1 and names T0, T1.
        for (int i = 0; i < c.panelCount; ++i)
            panels << "<Panel ID=\"p" << i << "\" Name=\"T" << i << "\"/>";
        // Indent appears in every case, and no expected depth depends on it.
        auto ui = build ("<Product " + juce::String (c.rootAttributes) + " Indent=\"3\"><MainWindow>" + panels
                         + "</MainWindow></Product>");
        EXPECT_EQ (ui->tabbedComponent->getTabBarDepth(), c.expectedDepth < 0 ? frameworkDepth : c.expectedDepth);
    }
}

// Checks that a panel's Background image is found through the resource lookup, placed at its own
// size at the panel's origin, and added before the panel's controls.
TEST (PluginUIReader, PanelBackgroundImageLiesBehindEveryControl)
{
    UiTest::Resources resources;
    resources.addImage ("panelbg_png", 200, 100); // "panel-bg.png": dots become underscores, dashes go
    // Panel b has no Background, and panel c names an image the lookup cannot find, so neither
    // gets a background component.
    auto ui = build ("<Product><MainWindow>"
                     "<Panel ID=\"a\" Name=\"A\" Background=\"panel-bg.png\">"
                     + param ("ID=\"t\" Type=\"ToggleButton\"") + "</Panel>"
                     "<Panel ID=\"b\" Name=\"B\"/>"
                     "<Panel ID=\"c\" Name=\"C\" Background=\"missing.png\"/>"
                     "</MainWindow></Product>",
                     &resources);

    ASSERT_EQ (ui->panelBackgrounds.size(), 1);
    auto* panel = ui->getTabContentComponentByTabID ("a");
    ASSERT_NE (panel, nullptr);
    // Child index 0 means the image was added first, so the toggle created afterwards is stacked
    // above it.
    EXPECT_EQ (panel->getChildComponent (0), ui->panelBackgrounds[0]);
    // The bounds come from the image itself, 200 x 100, not from the 1024 x 512 interface.
    EXPECT_EQ (ui->panelBackgrounds[0]->getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
}

// A Restriction child decides whether the parameter is built at all, and a hidden parameter must
// also leave the shared layout position untouched.
TEST (PluginUIReader, RestrictionsHideParametersAndLeaveTheLayoutAlone)
{
    struct Case
    {
        const char* restriction;
        bool created;
    };
    // The expectations match a run that counts as Mac and not as Standalone. Mac or Linux Mac
    // shows the toggle, Windows or Standalone in ShowIf hides it, HideIf Mac hides it, and the
    // lower-case mac does not match, so names are compared case-sensitively.
    const Case cases[] = {
        { "ShowIf=\"Standalone\"", false },    { "ShowIf=\"Windows\"", false },    { "ShowIf=\"Mac\"", true },
        { "ShowIf=\"Linux Mac\"", true },      { "ShowIf=\"ac\"", true },          { "HideIf=\"Mac\"", false },
        { "ShowIf=\"Windows  Linux\"", true }, { "HideIf=\"\"", true },            { "ShowIf=\"mac\"", false },
        { "ShowIf=\"Mac\" HideIf=\"\"", true }, { "ShowIf=\"&quot;Mac &quot;\"", false }, { "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.restriction);
        // The Unknown-type parameter builds nothing yet sets the last position to 11, 22. The
        // restricted toggle at 300, 200 follows it, so lastX and lastY tell whether the toggle's
        // placement ran.
        auto ui = build (onePanel (param ("ID=\"before\" Type=\"Unknown\" PosX=\"11\" PosY=\"22\"")
                                   + param ("ID=\"t\" Type=\"ToggleButton\" PosX=\"300\" PosY=\"200\"",
                                            "<Restriction " + juce::String (c.restriction) + "/>")));
        EXPECT_EQ (ui->toggleButtons.size(), c.created ? 1 : 0);
        // When the toggle is hidden, lastX stays 11, so the restriction is applied before the
        // position is read.
        EXPECT_EQ (ui->lastX, c.created ? 300 : 11);
        EXPECT_EQ (ui->lastY, c.created ? 200 : 22);
    }
}

// Traces the relative position syntax and shows that the last position and size carry over from
// parameter to parameter and across a panel boundary.
TEST (PluginUIReader, LayoutStateCarriesFromParameterToParameterAndPanelToPanel)
{
    // The group sets last to 680, 160, 200 x 100. t1 then resolves to x 680+90=770, y 160+30=190
    // and width 200-100=100, and its absent height falls to the default 32.
    auto ui = build ("<Product Width=\"1024\" Height=\"512\"><MainWindow>"
                     "<Panel ID=\"a\" Name=\"A\">"
                     + param ("ID=\"g\" Type=\"Group\" PosX=\"680\" PosY=\"160\" Width=\"200\" Height=\"100\"")
                     + param ("ID=\"t1\" Type=\"ToggleButton\" PosX=\"last+90\" PosY=\"last+30\" Width=\"last-100\"")
                     + "</Panel><Panel ID=\"b\" Name=\"B\">"
                     + param ("ID=\"t2\" Type=\"ToggleButton\" PosX=\"last\" PosY=\"last+60\" Height=\"last+0\"")
                     + param ("ID=\"t3\" Type=\"ToggleButton\" PosX=\"center-50\" PosY=\"bottom-40\" Width=\"50%\"")
                     + param ("ID=\"t4\" Type=\"ToggleButton\" PosX=\"\" Width=\"\"")
                     + "</Panel></MainWindow></Product>");

    // The Group is not among toggleButtons, so four toggles are expected.
    ASSERT_EQ (ui->toggleButtons.size(), 4);
    EXPECT_EQ (ui->toggleButtons[0]->getBounds(), juce::Rectangle<int> (770, 190, 100, 32));
    // t2 sits in panel b but still reads x 770 and y 190+60=250. Its absent Width is the default
    // 64 rather than t1's 100, and Height last+0 repeats t1's 32.
    EXPECT_EQ (ui->toggleButtons[1]->getBounds(), juce::Rectangle<int> (770, 250, 64, 32));
    // center and bottom refer to the 1024 x 512 root: x 1024/2-50=462, y 512-40=472, and 50% of
    // the root width is 512.
    EXPECT_EQ (ui->toggleButtons[2]->getBounds(), juce::Rectangle<int> (462, 472, 512, 32));
    // Present but empty gives 0; absent gives the default.
    EXPECT_EQ (ui->toggleButtons[3]->getBounds(), juce::Rectangle<int> (0, 5, 0, 32));
}

// Checks how a parameter's ID, Label, Title and HelpText end up on the control, and how captions
// and labels without an ID are named.
TEST (PluginUIReader, PlacementGivesIdNameTitleAndCaptions)
{
    auto ui = build (onePanel (
        param ("ID=\"a\" Label=\"Alpha\" Title=\"T\" HelpText=\"Help\" Type=\"CustomKnob\"", "<CustomKnob/>")
        + param ("ID=\"b\" Label=\"Beta\" Title=\"Bt\" Type=\"CustomKnob\" LabelColor=\"0xFF112233\" LabelSize=\"11\"",
                 "<CustomKnob LabelPosition=\"Left\"/>")
        + param ("ID=\"c\" Label=\"Gamma\" Type=\"CustomKnob\"", "<CustomKnob/>")
        + param ("Type=\"Label\"", "<Label/>  GLOBAL\tSETTINGS  ") + param ("Type=\"Label\"", "<Label/>")));

    ASSERT_EQ (ui->sliders.size(), 3);
    // HelpText outranks Title for the accessible title, and Title is used when there is no
    // HelpText. With neither, the Label text serves as both title and name.
    EXPECT_EQ (ui->sliders[0]->getTitle(), "Help");
    EXPECT_EQ (ui->sliders[1]->getTitle(), "Bt");
    EXPECT_EQ (ui->sliders[2]->getTitle(), "Gamma");
    EXPECT_EQ (ui->sliders[2]->getName(), "Gamma");

    // A caption is found under label_for_ plus the parameter ID. Its colour and font height come
    // from LabelColor and LabelSize, and LabelPosition Left attaches it on the left.
    auto* caption = ui->getLabel ("label_for_b");
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "Beta");
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colour (0xff112233));
    EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 11.0f);
    EXPECT_EQ (caption->getAttachedComponent(), ui->sliders[1]);
    EXPECT_TRUE (caption->isAttachedOnLeft());
    EXPECT_FALSE (ui->getLabel ("label_for_a")->isAttachedOnLeft());
    // Without LabelPosition, the caption of a is attached but not on the left, and its text is
    // centred.
    EXPECT_EQ (ui->getLabel ("label_for_a")->getJustificationType(), juce::Justification::centred);

    // Three captions came first, so the two labels without ID are numbered 3 and 4.
    auto* first = ui->getLabel ("_unnamed_label_3");
    ASSERT_NE (first, nullptr);
    // All whitespace in the label's content is dropped, including the tab between the words, not
    // just the spaces at the ends.
    EXPECT_EQ (first->getText(), "GLOBALSETTINGS");
    EXPECT_NE (ui->getLabel ("_unnamed_label_4"), nullptr);
}

// Builds one of each stock control type and checks the settings each reads from its Parameter
// attributes and its settings element.
TEST (PluginUIReader, StockTypesBuildFrameworkControls)
{
    auto ui = build (onePanel (
        param ("ID=\"s\" Type=\"Slider\" PosX=\"10\" PosY=\"20\" Width=\"300\" Height=\"24\" Min=\"-1\" Max=\"3\" "
               "Default=\"2\"",
               "<Slider/>")
        + param ("ID=\"sv\" Type=\"Slider\" Label=\"\" Width=\"30\" Height=\"100\" Step=\"0.5\"",
                 "<Slider Orientation=\"Vertical\" SkewFactor=\"0\"/>")
        + param ("ID=\"cb\" Type=\"ComboBox\" Default=\"2.9\"",
                 "<ComboBox><Item ID=\"1\" Text=\"One\"/><Item ID=\"2\" Text=\"Two\"/><Item ID=\"0\" Text=\"Zero\"/>"
                 "<Item ID=\"3\" Text=\"\"/><item ID=\"4\" Text=\"Four\"/><Item ID=\"3\" Text=\"Three\"/></ComboBox>")
        + param ("ID=\"r1\" Type=\"RadioButton\" Label=\"L\" Default=\"1\"",
                 "<RadioButton GroupID=\"7\" Edge=\"left\" OffColor=\"0xFF000000\"/>")
        + param ("ID=\"r2\" Type=\"RadioButton\" Label=\"M\"", "<RadioButton GroupID=\"7\"/>")
        + param ("ID=\"r3\" Type=\"RadioButton\" Label=\"R\"", "<RadioButton GroupID=\"7\" Edge=\"Right\"/>")
        + param ("ID=\"tb\" Type=\"TextButton\" Label=\"Go\"", "<TextButton Color=\"0xFF00FF00\" AutoRepeat=\"yes\"/>")
        + param ("ID=\"te\" Type=\"TextEditor\" Label=\"Notes\" Height=\"20\"",
                 "<TextEditor Multiline=\"false\" Color=\"0xFFFFFFFF\" MaxLength=\"5\"/> some text ")));

    {
        SCOPED_TRACE ("Slider");
        ASSERT_EQ (ui->sliders.size(), 2);
        auto* s = ui->sliders[0];
        // The left-attached caption takes 200 pixels from the slider's area: x 10+200=210 and
        // width 300-200=100, with y and height unchanged.
        EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (210, 20, 100, 24));
        EXPECT_EQ (s->getSliderStyle(), juce::Slider::LinearHorizontal);
        // Min, Max and Default set the range, the start value and the value a double click
        // returns.
        EXPECT_EQ (s->getMinimum(), -1.0);
        EXPECT_EQ (s->getMaximum(), 3.0);
        EXPECT_EQ (s->getValue(), 2.0);
        EXPECT_EQ (s->getDoubleClickReturnValue(), 2.0);
        EXPECT_EQ (s->getNumDecimalPlacesToDisplay(), 3);
        EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_EQ (&s->getLookAndFeel(), &ui->lookAndFeel);
        EXPECT_TRUE (ui->getLabel ("label_for_s")->isAttachedOnLeft());

        auto* v = ui->sliders[1];
        // Orientation Vertical gives a vertical slider with no text box, and a SkewFactor of 0
        // leaves the skew at 1.
        EXPECT_EQ (v->getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_EQ (v->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (v->getSkewFactor(), 1.0);
        // A slider always gets a caption, even without a label text.
        ASSERT_NE (ui->getLabel ("label_for_sv"), nullptr);
        EXPECT_FALSE (ui->getLabel ("label_for_sv")->isAttachedOnLeft());
    }
    {
        SCOPED_TRACE ("ComboBox");
        ASSERT_EQ (ui->comboBoxes.size(), 1);
        auto* box = ui->comboBoxes[0];
        // Of the six item elements, three are added. ID 0, empty Text and the lower-case item are
        // dropped, while a second ID 3 that has text is kept and lands at index 2.
        EXPECT_EQ (box->getNumItems(), 3);
        EXPECT_EQ (box->getItemText (2), "Three");
        // Default 2.9 selects item 2, not 3, so the default is not rounded up.
        EXPECT_EQ (box->getSelectedId(), 2);
    }
    {
        SCOPED_TRACE ("RadioButton and TextButton");
        ASSERT_EQ (ui->textButtons.size(), 4);
        auto* left = ui->textButtons[0];
        // All three share GroupID 7, and Default 1 turns the first one on.
        EXPECT_EQ (left->getRadioGroupId(), 7);
        EXPECT_TRUE (left->getToggleState());
        // Edge names the side left unconnected: left joins r1 only on its right, Right joins r3
        // only on its left, and r2 without Edge joins on both sides.
        EXPECT_FALSE (left->isConnectedOnLeft());
        EXPECT_TRUE (left->isConnectedOnRight());
        EXPECT_TRUE (ui->textButtons[1]->isConnectedOnLeft() && ui->textButtons[1]->isConnectedOnRight());
        EXPECT_TRUE (ui->textButtons[2]->isConnectedOnLeft());
        EXPECT_FALSE (ui->textButtons[2]->isConnectedOnRight());
        // With OffColor black, the text colour when off is white.
        EXPECT_EQ (left->findColour (juce::TextButton::textColourOffId), juce::Colours::white);

        auto* go = ui->textButtons[3];
        // A TextButton shows its Label as button text, takes Color as its fill, and gets no
        // separate caption.
        EXPECT_EQ (go->getButtonText(), "Go");
        EXPECT_EQ (go->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff00ff00));
        EXPECT_EQ (ui->getLabel ("label_for_tb"), nullptr);
    }
    {
        SCOPED_TRACE ("TextEditor");
        ASSERT_EQ (ui->textEditors.size(), 1);
        auto* editor = ui->textEditors[0];
        // The content is trimmed only at its ends, unlike a Label's content, which loses its inner
        // tab as well.
        EXPECT_EQ (editor->getText(), "some text");
        EXPECT_FALSE (editor->isMultiLine());
        EXPECT_EQ (editor->getName(), "te");
        // Color white gives black text, and Height 20 gives a font 16 high. The editor is named by
        // its ID and still gets a caption.
        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::black);
        EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 16.0f);
        EXPECT_NE (ui->getLabel ("label_for_te"), nullptr);
    }
}

// Checks label text, justification and font, and that a label with Mouse true takes clicks and
// reports them through onValueChanged.
TEST (PluginUIReader, LabelsShowTheirTextAndClickableOnesReport)
{
    auto ui = build (onePanel (
        param ("ID=\"plain\" Type=\"Label\" Height=\"24\"", "<Label Justify=\"Center\" Style=\"bold italic\"/>Hello")
        + param ("ID=\"click\" Type=\"Label\"", "<Label Mouse=\"true\" Justify=\"right\"/>Press")));

    UiTest::Reports reports;
    reports.attach (*ui);

    auto* plain = ui->getLabel ("plain");
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getText(), "Hello");
    bool self = true, children = true;
    // The plain label lets clicks pass through: it intercepts them neither for itself nor for its
    // children.
    plain->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_EQ (plain->getJustificationType(), juce::Justification::centred);
    // Height 24 gives a font 15 high, and Style can combine bold and italic.
    EXPECT_FLOAT_EQ (plain->getFont().getHeight(), 15.0f);
    EXPECT_TRUE (plain->getFont().isBold() && plain->getFont().isItalic());

    // Mouse true makes the label a ClickableLabel, and Justify right maps to centredRight.
    auto* click = dynamic_cast<PluginUI::ClickableLabel*> (ui->getLabel ("click"));
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (click->getJustificationType(), juce::Justification::centredRight);
    // A mouse-up inside the label makes one report carrying the product Code TST and the label's
    // ID.
    click->mouseUp (WidgetTest::click (*click, { 2.0f, 2.0f }));
    ASSERT_EQ (reports.list.size(), 1u);
    EXPECT_EQ (reports.list[0].code, "TST");
    EXPECT_EQ (reports.list[0].id, "click");
}

// Checks the Include type: a nested description read from resources, its place in the outer
// layout, how reports, updates, lookups and tab changes cross between levels, and the limit on
// self-inclusion.
TEST (PluginUIReader, IncludedDescriptionsNestForwardAndStopAtTheDepthLimit)
{
    UiTest::Resources resources;
    // The nested description has its own Code and Name, which later show up in the reports and as
    // the component ID.
    resources.addText ("inner_xml", "<Product Code=\"IN\" Name=\"innerUI\" Width=\"200\" Height=\"100\">"
                                    "<MainWindow><Panel ID=\"ip\" Name=\"INNER\">"
                                    + param ("ID=\"inner_knob\" Type=\"CustomKnob\" Label=\"K\"", "<CustomKnob/>")
                                    + param ("ID=\"shared\" Type=\"ToggleButton\"")
                                    + "</Panel></MainWindow></Product>");
    // A dash stays in an included file's name: only dots are replaced.
    resources.addText ("self-ref_xml", onePanel (param ("ID=\"again\" Type=\"Include\"", "<Include File=\"self-ref.xml\"/>")));

    // File inner.xml is looked up as inner_xml. An empty File and a file the lookup cannot find
    // build no nested interface, hence one entry.
    auto ui = build (onePanel (param ("ID=\"inc\" Type=\"Include\" PosX=\"10\" PosY=\"20\" Width=\"200\" Height=\"100\"",
                                      "<Include File=\"inner.xml\"/>")
                               + param ("ID=\"none\" Type=\"Include\"", "<Include File=\"\"/>")
                               + param ("ID=\"missing\" Type=\"Include\"", "<Include File=\"missing.xml\"/>")),
                     &resources);

    ASSERT_EQ (ui->includedUIs.size(), 1);
    auto* inner = ui->includedUIs[0];
    EXPECT_EQ (inner->getComponentID(), "innerUI");
    // The Include parameter's PosX, PosY, Width and Height place the nested interface within the
    // outer panel.
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (10, 20, 200, 100));
    // The nested interface has the size its own root gave it, and its tabs fill it all the same.
    EXPECT_EQ (inner->tabbedComponent->getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    // With a single panel inside, the tab bar depth is 0, as for any one-panel interface.
    EXPECT_EQ (inner->tabbedComponent->getTabBarDepth(), 0);

    // Reports is attached after building, yet the nested knob's change still reaches the outer
    // onValueChanged, carrying the nested Code IN rather than TST.
    UiTest::Reports reports;
    reports.attach (*ui);
    // getSlider and getLabel on the outer interface find controls and captions that live in the
    // nested one.
    auto* knob = ui->getSlider ("inner_knob");
    ASSERT_NE (knob, nullptr);
    knob->setValue (0.75, juce::sendNotificationSync);
    ASSERT_EQ (reports.list.size(), 1u);
    EXPECT_EQ (reports.list[0].code, "IN");
    EXPECT_EQ (reports.list[0].value, 0.75);
    EXPECT_NE (ui->getLabel ("label_for_inner_knob"), nullptr);

    // An Update on the outer interface reaches the nested toggle with the same ID.
    ui->Update ("shared", 1.0);
    EXPECT_TRUE (inner->toggleButtons[0]->getToggleState());

    int tabReports = 0;
    // The outer handler is set after the nested interface exists, so the nested onTabChanged must
    // forward to whatever the outer one holds at call time.
    ui->onTabChanged = [&tabReports] (int, const juce::String&) { ++tabReports; };
    inner->onTabChanged (0, "INNER");
    EXPECT_EQ (tabReports, 1);

    {
        SCOPED_TRACE ("a description that includes itself stops at the depth limit");
        // The file includes itself by name. Following the first nested interface down each level,
        // the chain stops at exactly maximumIncludeDepth levels.
        auto looped = build (resources.blobs["self-ref_xml"].toString(), &resources);
        int depth = 0;
        for (auto* level = looped.get(); ! level->includedUIs.isEmpty(); level = level->includedUIs[0])
            ++depth;
        EXPECT_EQ (depth, PluginUI::maximumIncludeDepth);
    }
}
