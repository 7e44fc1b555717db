// The shipped UI description read as the builder reads it: pages, the controls the editor looks up, one control
// per parameter with the parameter's range, sizes and places, the areas the editor covers itself, and the pictures.

#include "LayoutExpressions.h"
#include "PluginParameters.h"
#include "PluginUI.h"
#include "ZanResources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>
#include <vector>

namespace
{
// Size of the interface the editor builds. The root of the description, the page-area checks and
// the embedded page background are all held to it.
constexpr int uiWidth = 1024;
constexpr int uiHeight = 512;

/** One Parameter element that the builder creates on this platform, with its evaluated rectangle. */
struct Control
{
    // The ID, Type and Label come straight from the Parameter's attributes. panelId holds the
    // enclosing Panel's ID attribute, such as "panel_main", not its shown Name.
    juce::String id, type, panelId, label;
    // Evaluated in document order with the shared running layout reference, so it depends on every
    // control built before it, even on earlier pages.
    juce::Rectangle<int> bounds;
    // Points into the suite's static document. It stays valid only until TearDownTestSuite deletes
    // that document.
    const juce::XmlElement* element = nullptr;

    // The settings are the child whose tag equals the Type attribute. For example, a Parameter of
    // Type CustomKnob keeps its look in a CustomKnob child. The result is null when that child is
    // absent.
    const juce::XmlElement* settings() const { return element->getChildByName (type); }
};

/** Whether the builder skips a Parameter on this platform: its text is "Mac " whatever system it runs on. */
bool isRestricted (const juce::XmlElement& parameter)
{
    // A Parameter without a Restriction child is always built.
    const auto* restriction = parameter.getChildByName ("Restriction");
    if (restriction == nullptr)
        return false;

    // Tokens are compared with this fixed text by substring, so "Mac" is found while "Windows" is
    // not.
    const juce::String platform ("Mac ");
    // Splits an attribute into tokens at spaces, tabs and line breaks, keeping double-quoted text
    // together, and trims each token.
    auto pieces = [] (const juce::String& text)
    {
        juce::StringArray result;
        result.addTokens (text, " \t\r\n", "\"");
        result.trim();
        return result;
    };
    const auto showIf = restriction->getStringAttribute ("ShowIf");
    const auto hideIf = restriction->getStringAttribute ("HideIf");
    // An empty ShowIf shows the control. Otherwise at least one token must occur in the platform
    // text: ShowIf="Windows Mac" shows it because "Mac" is found.
    bool shown = showIf.isEmpty();
    for (const auto& piece : pieces (showIf))
        shown = shown || platform.contains (piece);
    // Any HideIf token found in the platform text hides the control at once, even when ShowIf
    // matched.
    for (const auto& piece : pieces (hideIf))
        if (hideIf.isNotEmpty() && platform.contains (piece))
            return true;
    return ! shown;
}

// Suite fixture. The description is parsed and laid out once for all MainUIDescription tests, and
// each test only reads the static results.
class MainUIDescription : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        int size = 0;
        // getResource reports the byte count through size. A null pointer means the resource is
        // not embedded.
        const char* data = ZanResources::getResource ("MainUI.xml", size);
        // A fatal assertion here only leaves SetUpTestSuite. The tests still run, so the first
        // test checks document again before using it.
        ASSERT_NE (data, nullptr);
        // The parsed tree is released into a raw pointer that the fixture owns until
        // TearDownTestSuite.
        document = juce::XmlDocument::parse (juce::String::fromUTF8 (data, size)).release();
        ASSERT_NE (document, nullptr);

        // Positions are read as the builder reads them, for the editor's interface of 1024 x 512 at (0, 0).
        LayoutReference layout;
        // Every position and percentage is measured against the root's size, which falls back to
        // 640 x 480 when the attributes are missing.
        layout.w = document->getIntAttribute ("Width", 640);
        layout.h = document->getIntAttribute ("Height", 480);
        if (auto* window = document->getChildByName ("MainWindow"))
            for (auto* panel : window->getChildWithTagNameIterator ("Panel"))
            {
                // Panels with this special function are not laid out, so none of their Parameters
                // enter controls. Only their name is kept, for the page check.
                if (panel->getStringAttribute ("SpecialFunction") == "AudioMidiSettings")
                {
                    skippedPanels.add (panel->getStringAttribute ("Name"));
                    continue;
                }
                // panelIds and panelNames are filled in document order and stay in step with each
                // other.
                panelIds.add (panel->getStringAttribute ("ID"));
                panelNames.add (panel->getStringAttribute ("Name"));

                for (auto* parameter : panel->getChildWithTagNameIterator ("Parameter"))
                {
                    // A restricted Parameter gets no rectangle, so it never becomes the "last"
                    // control for the one after it.
                    if (isRestricted (*parameter))
                    {
                        restrictedIds.add (parameter->getStringAttribute ("ID"));
                        continue;
                    }
                    Control c;
                    c.element = parameter;
                    c.id = parameter->getStringAttribute ("ID");
                    c.type = parameter->getStringAttribute ("Type");
                    c.label = parameter->getStringAttribute ("Label");
                    c.panelId = panel->getStringAttribute ("ID");
                    // Each result is stored in the reference before the next expression runs, so a
                    // later control's "last" refers to this one. The reference is never reset
                    // between panels, so a page's first control continues from the previous page's
                    // last control. Missing attributes fall back to 5, 5, 64 and 32.
                    const auto x = layout.lastX = evaluatePositionExpression (
                                           LayoutAxis::horizontal, parameter->getStringAttribute ("PosX", "5"), layout);
                    const auto y = layout.lastY = evaluatePositionExpression (
                                           LayoutAxis::vertical, parameter->getStringAttribute ("PosY", "5"), layout);
                    const auto w = layout.lastW = evaluateSizeExpression (
                                           LayoutAxis::horizontal, parameter->getStringAttribute ("Width", "64"), layout);
                    const auto h = layout.lastH = evaluateSizeExpression (
                                           LayoutAxis::vertical, parameter->getStringAttribute ("Height", "32"), layout);
                    c.bounds = { x, y, w, h };
                    controls.push_back (c);
                }
            }
    }

    // controls is cleared before the document is deleted, because every Control keeps a pointer
    // into it.
    static void TearDownTestSuite()
    {
        controls.clear();
        delete document;
        document = nullptr;
    }

    // Returns every match so callers can demand exactly one. The pointers stay valid because
    // controls is not changed after setup.
    static std::vector<const Control*> find (const juce::String& id)
    {
        std::vector<const Control*> found;
        for (const auto& c : controls)
            if (c.id == id)
                found.push_back (&c);
        return found;
    }

    // Lists the Item children of the settings element as (ID, Text) pairs in document order. A
    // control without settings gives an empty list.
    static std::vector<std::pair<int, juce::String>> itemsOf (const Control& c)
    {
        std::vector<std::pair<int, juce::String>> items;
        if (auto* settings = c.settings())
            for (auto* item : settings->getChildWithTagNameIterator ("Item"))
                items.emplace_back (item->getIntAttribute ("ID"), item->getStringAttribute ("Text"));
        return items;
    }

    // Static inline members let SetUpTestSuite fill state that every test of the suite then reads.
    static inline juce::XmlElement* document = nullptr;
    static inline std::vector<Control> controls;
    // skippedPanels holds panel names, while restrictedIds holds Parameter IDs.
    static inline juce::StringArray panelIds, panelNames, skippedPanels, restrictedIds;
};

TEST_F (MainUIDescription, RootAndPagesAreTheOnesTheEditorSwitchesBetween)
{
    // Asserted first so that a failed setup stops here instead of dereferencing null below.
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->getTagName().equalsIgnoreCase ("Product"));
    EXPECT_EQ (document->getIntAttribute ("Width"), uiWidth);
    EXPECT_EQ (document->getIntAttribute ("Height"), uiHeight);
    // The editor switches pages itself: a tab bar would push every control down.
    EXPECT_LE (document->getIntAttribute ("TabHeight", -1), 0);

    // The editor reads the description one character per byte: anything beyond ASCII would come out garbled.
    int size = 0;
    // Reads the raw bytes instead of the parsed tree, since parsing has already turned bytes into
    // characters.
    const char* data = ZanResources::getResource ("MainUI.xml", size);
    // The cast to unsigned makes bytes of 128 and above compare as large. As plain char they could
    // be negative and pass.
    for (int i = 0; i < size; ++i)
        ASSERT_LT ((unsigned char) data[i], 128u) << "at byte " << i;

    // StringArray equality includes order, so the pages must appear in exactly this sequence.
    EXPECT_EQ (panelNames, juce::StringArray ({ "MAIN", "SETTINGS", "VELOCITY CURVE", "HELP" }));
    EXPECT_EQ (panelIds, juce::StringArray ({ "panel_main", "panel_settings", "panel_velocitycurve", "panel_help" }));
    EXPECT_EQ (skippedPanels, juce::StringArray ({ "DEVICE SETTINGS" }));
    // Both IDs exist in the description but must be skipped on this platform.
    EXPECT_TRUE (restrictedIds.contains ("btn_ShowKeyboard"));
    EXPECT_TRUE (restrictedIds.contains ("btn_OpenDeviceSettings"));
}

TEST_F (MainUIDescription, EveryControlTheEditorLooksUpIsOnItsPage)
{
    // Each entry names a control the editor looks up, the ID of the page it must be on, and its
    // Type.
    const struct
    {
        const char* id;
        const char* panel;
        const char* type;
    } expected[] = {
        { "cmb_SelectProgram", "panel_main", "CustomComboBox" },
        { "cmb_FileMenu", "panel_main", "CustomComboBox" },
        { "btn_Prev", "panel_main", "SingleImgButton" },
        { "btn_Next", "panel_main", "SingleImgButton" },
        { "btn_Write", "panel_main", "SingleImgButton" },
        { "btn_Settings", "panel_main", "SingleImgButton" },
        { "btn_Help", "panel_main", "SingleImgButton" },
        { "led_TremoloRate", "panel_main", "LED" },
        { "led_PhaserRate", "panel_main", "LED" },
        { "btn_Settings_close", "panel_settings", "SingleImgButton" },
        { "cmb_GlobalTuning", "panel_settings", "CustomComboBox" },
        { "cmb_MidiChannel", "panel_settings", "CustomComboBox" },
        { "btn_ReceiveMidiPC", "panel_settings", "RockerSwitch" },
        { "btn_ReceiveMidiCC", "panel_settings", "RockerSwitch" },
        { "btn_VelocityCurve_Open", "panel_settings", "SquareButton" },
        { "btn_DownloadSamples", "panel_settings", "SquareButton" },
        { "lbl_VersionInfo", "panel_settings", "Label" },
        { "cmb_SelectVelocityCurve", "panel_velocitycurve", "CustomComboBox" },
        { "btn_VelocityCurve_Add", "panel_velocitycurve", "SingleImgButton" },
        { "btn_VelocityCurve_Del", "panel_velocitycurve", "SingleImgButton" },
        { "btn_VelocityCurve_Close", "panel_velocitycurve", "SingleImgButton" },
        { "text_Help", "panel_help", "HtmlView" },
        { "btn_Help_close", "panel_help", "SingleImgButton" },
        { "btn_Help_search", "panel_help", "SingleImgButton" },
        { "btn_Help_next", "panel_help", "SingleImgButton" },
        { "btn_Help_back", "panel_help", "SingleImgButton" },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        const auto found = find (e.id);
        // Both a missing ID and a duplicate fail. ASSERT ends the whole test, so the front() calls
        // below only run once every lookup found exactly one control.
        ASSERT_EQ (found.size(), 1u);
        EXPECT_EQ (found[0]->panelId, e.panel);
        EXPECT_EQ (found[0]->type, e.type);
        EXPECT_NE (found[0]->settings(), nullptr) << "without its settings element the builder creates nothing";
    }

    // The velocity-curve button is a momentary button that shows its label until the editor gives it a picture.
    const auto* open = find ("btn_VelocityCurve_Open").front();
    // Any ButtonType other than "Latch", including none at all, leaves the button momentary.
    EXPECT_NE (open->settings()->getStringAttribute ("ButtonType"), "Latch");
    EXPECT_FALSE (open->label.isEmpty());
    // The help view is built without scroll bars, in the mobile style the help browser expects.
    const auto* help = find ("text_Help").front()->settings();
    // The default of true makes a missing Scroll attribute fail: it must be present and false.
    EXPECT_FALSE (help->getBoolAttribute ("Scroll", true));
    EXPECT_TRUE (help->getBoolAttribute ("MobileStyle"));
}

TEST_F (MainUIDescription, EveryParameterHasOneControlWithItsRange)
{
    // Walks the processor's parameter table, so a parameter added there without a matching control
    // fails here.
    for (int i = 0; i < PluginProject::numParameters; ++i)
    {
        const auto& row = PluginProject::Parameters[i];
        SCOPED_TRACE (row.ID);
        const auto found = find (row.ID);
        ASSERT_EQ (found.size(), 1u);
        const auto& c = *found[0];
        EXPECT_EQ (c.panelId, "panel_main");
        EXPECT_NE (c.settings(), nullptr);
        // Min and Max fall back to 0 and 1 when absent, and are compared in single precision like
        // the table's values.
        EXPECT_FLOAT_EQ ((float) c.element->getDoubleAttribute ("Min", 0.0), row.Min);
        EXPECT_FLOAT_EQ ((float) c.element->getDoubleAttribute ("Max", 1.0), row.Max);

        // The ID prefix decides the expected widget: sld_ means knob or slider, btn_ means rocker
        // switch, anything else a combo box.
        if (row.ID.startsWith ("sld_"))
        {
            EXPECT_TRUE (c.type == "CustomKnob" || c.type == "CustomSlider") << c.type;
            EXPECT_NEAR (c.element->getDoubleAttribute ("Default"), row.Value, 1.0e-6);
        }
        else if (row.ID.startsWith ("btn_"))
        {
            EXPECT_EQ (c.type, "RockerSwitch");
            // Only on or off has to agree, so Default 1 matches any positive table value.
            EXPECT_EQ (c.element->getDoubleAttribute ("Default") > 0.0, row.Value > 0.0f);
        }
        else
        {
            ASSERT_EQ (c.type, "CustomComboBox");
            // Choice parameters count from 0, their items from 1.
            std::vector<int> ids;
            for (const auto& [id, text] : itemsOf (c))
            {
                ids.push_back (id);
                // "-" marks a separator, which a parameter's choice list must not contain.
                EXPECT_TRUE (text.isNotEmpty() && text != "-");
            }
            std::vector<int> wanted;
            // For Max 3 the wanted IDs are {1, 2, 3, 4}: one item per choice, consecutive from 1
            // with no gaps.
            for (int id = 1; id <= (int) row.Max + 1; ++id)
                wanted.push_back (id);
            EXPECT_EQ (ids, wanted);
            // Default is stored as an item ID, so a table value of 0 expects Default 1.
            EXPECT_EQ (c.element->getIntAttribute ("Default"), (int) row.Value + 1);
        }
    }
}

TEST_F (MainUIDescription, ChoiceListsCarryTheItemsTheEditorActsOn)
{
    // Only the non-separator IDs are compared, and as a set, so the order of the menu entries is
    // free.
    const auto menu = itemsOf (*find ("cmb_FileMenu").front());
    std::set<int> menuIds;
    int separators = 0;
    for (const auto& [id, text] : menu)
    {
        if (text == "-")
            ++separators;
        else
            menuIds.insert (id);
    }
    EXPECT_EQ (menuIds, (std::set<int> { 1, 2, 3, 10, 11 }));
    EXPECT_EQ (separators, 1);
    EXPECT_TRUE (find ("cmb_FileMenu").front()->settings()->getBoolAttribute ("MenuMode"));

    const auto tuning = itemsOf (*find ("cmb_GlobalTuning").front());
    // The count is asserted first so that the indexed reads below stay in range.
    ASSERT_EQ (tuning.size(), 21u);
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (tuning[(size_t) i].first, i + 1);
        // getIntValue reads the leading number of the text. Items 1 to 21 must therefore start
        // with 430 up to 450.
        EXPECT_EQ (tuning[(size_t) i].second.getIntValue(), 430 + i) << tuning[(size_t) i].second;
    }

    const auto channels = itemsOf (*find ("cmb_MidiChannel").front());
    ASSERT_EQ (channels.size(), 17u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (channels[(size_t) i].first, i + 1);
        // Requiring the space before the number keeps "...11" from passing as channel 1.
        EXPECT_TRUE (channels[(size_t) i].second.endsWith (" " + juce::String (i + 1)));
    }
    EXPECT_EQ (channels[16].first, 17);
    EXPECT_TRUE (channels[16].second.containsIgnoreCase ("all"));

    // The global options the editor shows at start-up are the processor's defaults: 440 Hz and all channels.
    EXPECT_EQ (find ("cmb_GlobalTuning").front()->element->getIntAttribute ("Default"), 11);
    // Item 11 is the eleventh tuning, 430 + 10 = 440. Item 17 is the all-channels entry.
    EXPECT_EQ (find ("cmb_MidiChannel").front()->element->getIntAttribute ("Default"), 17);

    // The lists the editor fills itself ship empty.
    EXPECT_TRUE (itemsOf (*find ("cmb_SelectProgram").front()).empty());
    EXPECT_TRUE (itemsOf (*find ("cmb_SelectVelocityCurve").front()).empty());
}

TEST_F (MainUIDescription, ControlsHaveSizeStayOnTheirPageAndLeaveTheEditorsOwnAreasFree)
{
    const juce::Rectangle<int> page (0, 0, uiWidth, uiHeight);
    // The logo spans x 862 to 1012 (1024 - 162, plus 150) and y 15 to 65.
    const juce::Rectangle<int> logo (uiWidth - 162, 15, 150, 50);
    const juce::Rectangle<int> notificationBell (10, 90, 32, 32);
    // The curve editor fills x 10 to 1014 and y 100 to 500 of the velocity curve page.
    const juce::Rectangle<int> curveEditor (10, 100, uiWidth - 20, 400);
    std::map<juce::String, int> idCount;

    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.id + " (" + c.type + ")");
        EXPECT_GT (c.bounds.getWidth(), 0);
        EXPECT_GT (c.bounds.getHeight(), 0);
        EXPECT_TRUE (page.contains (c.bounds)) << c.bounds.toString();

        // A caption above a control takes about its font's height above it; it must not leave the page either.
        const bool captionAbove = c.label.isNotEmpty()
                                  && (c.type == "CustomKnob" || c.type == "CustomSlider" || c.type == "RockerSwitch"
                                      || (c.type == "CustomComboBox" && c.settings() != nullptr
                                          && c.settings()->getStringAttribute ("LabelPosition") == "Top"));
        if (captionAbove)
        {
            // With the default LabelSize of 15, a control at y = 20 leaves 3 pixels above its
            // caption and passes. One at y = 16 gives -1 and fails.
            EXPECT_GE (c.bounds.getY() - c.element->getIntAttribute ("LabelSize", 15) - 2, 0);
        }

        if (c.panelId == "panel_main")
        {
            // Only main-page controls must avoid the logo and the bell. The other pages may use
            // those areas.
            EXPECT_FALSE (c.bounds.intersects (logo)) << c.bounds.toString();
            EXPECT_FALSE (c.bounds.intersects (notificationBell)) << c.bounds.toString();
        }
        if (c.panelId == "panel_velocitycurve")
        {
            EXPECT_FALSE (c.bounds.intersects (curveEditor)) << c.bounds.toString();
        }

        // Empty IDs are not counted, so unnamed controls may repeat.
        if (c.id.isNotEmpty())
            ++idCount[c.id];
    }

    for (const auto& [id, count] : idCount)
        EXPECT_EQ (count, 1) << id << " is used by more than one control";
}

TEST_F (MainUIDescription, ControlsSitInsideTheirFramesAndDoNotOverlap)
{
    auto isFrame = [] (const Control& c) { return c.type == "Group"; };
    // Labels, and image buttons that ignore the mouse, may overlap other controls. Mouse defaults
    // to true, so only an explicit false makes an image button decoration.
    auto isDecoration = [] (const Control& c)
    {
        return c.type == "Label"
               || (c.type == "SingleImgButton" && c.settings() != nullptr && ! c.settings()->getBoolAttribute ("Mouse", true));
    };

    for (const auto& c : controls)
    {
        // Frames are never checked themselves, so two frames may overlap each other.
        if (isFrame (c))
            continue;
        for (const auto& other : controls)
        {
            // Controls on different pages never conflict, since only one page is shown at a time.
            if (&other == &c || other.panelId != c.panelId)
                continue;
            if (isFrame (other))
            {
                // A control is either in a section's frame or clear of it, never across its edge.
                if (c.bounds.intersects (other.bounds))
                {
                    EXPECT_TRUE (other.bounds.contains (c.bounds)) << c.id << " crosses the frame " << other.id;
                }
            }
            else if (&other < &c && ! isDecoration (c) && ! isDecoration (other))
            {
                // The address comparison within the single vector checks each non-frame pair once,
                // instead of twice.
                EXPECT_FALSE (c.bounds.intersects (other.bounds)) << c.id << " overlaps " << other.id;
            }
        }
    }
}

TEST_F (MainUIDescription, EveryPictureItNamesIsEmbedded)
{
    std::set<juce::String> names;
    // Unlike the setup, this walk includes the device-settings panel and restricted Parameters, so
    // their pictures must be embedded too.
    for (auto* panel : document->getChildByName ("MainWindow")->getChildWithTagNameIterator ("Panel"))
    {
        if (panel->hasAttribute ("Background"))
            names.insert (panel->getStringAttribute ("Background"));
        // Pictures come from the four image attributes of each settings element. The set drops
        // names that are used more than once.
        for (auto* parameter : panel->getChildWithTagNameIterator ("Parameter"))
            if (auto* settings = parameter->getChildByName (parameter->getStringAttribute ("Type")))
                for (const auto* attribute : { "ButtonImage", "KnobImage", "SliderImage", "SliderBackground" })
                    if (settings->getStringAttribute (attribute).isNotEmpty())
                        names.insert (settings->getStringAttribute (attribute));
    }

    // At least ten distinct names, so a walk that finds nothing cannot pass.
    EXPECT_GE (names.size(), 10u);
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto image = ZanResources::getImage (name);
        ASSERT_TRUE (image.isValid());
        // An invalid image stops the test for that name. Each valid picture must be at least 36
        // pixels wide.
        EXPECT_GE (image.getWidth(), 36);
    }

    // A panel's background covers the whole page.
    const auto background = ZanResources::getImage ("panel_bg.png");
    // The shared page background must match the interface exactly, 1024 x 512.
    EXPECT_EQ (background.getWidth(), uiWidth);
    EXPECT_EQ (background.getHeight(), uiHeight);
}

/** The shipped description built into a real interface, as the editor builds it. */
class BuiltMainUI : public ::testing::Test
{
protected:
    // gtest makes a new fixture for each test, so every test parses the description into its own
    // PluginUI.
    void SetUp() override
    {
        int size = 0;
        const char* data = ZanResources::getResource ("MainUI.xml", size);
        ASSERT_NE (data, nullptr);
        ui.setVisible (true);
        ui.ParseXmlUI (juce::String::fromUTF8 (data, size));
    }

    // Finds a tab's content component by its shown name, such as "MAIN".
    juce::Component* page (const juce::String& tabName) const
    {
        return ui.tabbedComponent->getTabContentComponentByTabName (tabName);
    }

    // Null when the page is absent. Otherwise the ID is searched among that page's children.
    juce::Component* control (const juce::String& id, const juce::String& tabName)
    {
        auto* panel = page (tabName);
        return panel != nullptr ? ui.getChildComponentByID (id, panel, 0) : nullptr;
    }

    // Counts from index 0 until the first empty text, so it relies on an empty text past the last
    // item.
    static int itemCount (const ZanCustomComboBox& box)
    {
        int n = 0;
        while (box.getItemText (n).isNotEmpty())
            ++n;
        return n;
    }

    // The interface under test, owned by the fixture and destroyed after each test.
    PluginUI ui;
};

TEST_F (BuiltMainUI, EditorFindsEachControlOnItsPageAsTheRightWidget)
{
    EXPECT_EQ (ui.getWidth(), uiWidth);
    EXPECT_EQ (ui.getHeight(), uiHeight);
    EXPECT_EQ (ui.tabbedComponent->getTabNames(), juce::StringArray ({ "MAIN", "SETTINGS", "VELOCITY CURVE", "HELP" }));
    // A depth of 0 or less means no tab bar takes room from the pages.
    EXPECT_LE (ui.tabbedComponent->getTabBarDepth(), 0);
    // One background per built page, matching the four tab names.
    EXPECT_EQ (ui.panelBackgrounds.size(), 4);

    // Each check casts to the concrete widget class, so finding a component of the wrong kind also
    // fails.
    auto isCombo = [] (juce::Component* c) { return dynamic_cast<ZanCustomComboBox*> (c) != nullptr; };
    auto isIcon = [] (juce::Component* c) { return dynamic_cast<SingleFrameImgButton*> (c) != nullptr; };
    auto isSwitch = [] (juce::Component* c) { return dynamic_cast<ZanRockerSwitch*> (c) != nullptr; };
    auto isSquare = [] (juce::Component* c) { return dynamic_cast<ZanSquareButton2*> (c) != nullptr; };
    auto isLed = [] (juce::Component* c) { return dynamic_cast<ZanRealisticLED*> (c) != nullptr; };
    auto isHtml = [] (juce::Component* c) { return dynamic_cast<ZanHtmlTextEdit*> (c) != nullptr; };

    const struct
    {
        const char* id;
        const char* tab;
        std::function<bool (juce::Component*)> isExpectedKind;
    } expected[] = {
        { "cmb_SelectProgram", "MAIN", isCombo },     { "cmb_FileMenu", "MAIN", isCombo },
        { "btn_Prev", "MAIN", isIcon },               { "btn_Next", "MAIN", isIcon },
        { "btn_Write", "MAIN", isIcon },              { "btn_Settings", "MAIN", isIcon },
        { "btn_Help", "MAIN", isIcon },               { "led_TremoloRate", "MAIN", isLed },
        { "led_PhaserRate", "MAIN", isLed },          { "btn_Settings_close", "SETTINGS", isIcon },
        { "cmb_GlobalTuning", "SETTINGS", isCombo },  { "cmb_MidiChannel", "SETTINGS", isCombo },
        { "btn_ReceiveMidiPC", "SETTINGS", isSwitch }, { "btn_ReceiveMidiCC", "SETTINGS", isSwitch },
        { "btn_VelocityCurve_Open", "SETTINGS", isSquare }, { "btn_DownloadSamples", "SETTINGS", isSquare },
        { "cmb_SelectVelocityCurve", "VELOCITY CURVE", isCombo }, { "btn_VelocityCurve_Add", "VELOCITY CURVE", isIcon },
        { "btn_VelocityCurve_Del", "VELOCITY CURVE", isIcon }, { "btn_VelocityCurve_Close", "VELOCITY CURVE", isIcon },
        { "text_Help", "HELP", isHtml },              { "btn_Help_close", "HELP", isIcon },
        { "btn_Help_search", "HELP", isIcon },        { "btn_Help_next", "HELP", isIcon },
        { "btn_Help_back", "HELP", isIcon },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        auto* c = control (e.id, e.tab);
        ASSERT_NE (c, nullptr);
        EXPECT_TRUE (e.isExpectedKind (c));
    }

    // The version label is found through getLabel, not by searching a page.
    EXPECT_NE (ui.getLabel ("lbl_VersionInfo"), nullptr);
    // The same page must also be reachable through its panel ID.
    EXPECT_EQ (ui.getTabContentComponentByTabID ("panel_velocitycurve"), page ("VELOCITY CURVE"));
    // Restricted controls must be absent from the built pages, as restrictedIds expects in the
    // description tests.
    EXPECT_EQ (control ("btn_ShowKeyboard", "MAIN"), nullptr);
    EXPECT_EQ (control ("btn_OpenDeviceSettings", "SETTINGS"), nullptr);
}

TEST_F (BuiltMainUI, ParameterControlsTakeTheParameterRangeAndChoices)
{
    for (int i = 0; i < PluginProject::numParameters; ++i)
    {
        const auto& row = PluginProject::Parameters[i];
        SCOPED_TRACE (row.ID);
        auto* c = control (row.ID, "MAIN");
        ASSERT_NE (c, nullptr);

        if (row.ID.startsWith ("sld_"))
        {
            auto* slider = dynamic_cast<ZanLongPressSlider*> (c);
            // A plain slider fails here, because long-press value entry needs this class.
            ASSERT_NE (slider, nullptr) << "a long press must open the value entry";
            // getSlider must return the very widget the page holds.
            EXPECT_EQ (ui.getSlider (row.ID), slider);
            EXPECT_DOUBLE_EQ (slider->getMinimum(), row.Min);
            EXPECT_DOUBLE_EQ (slider->getMaximum(), row.Max);
            // The slider starts on the table's default value.
            EXPECT_NEAR (slider->getValue(), row.Value, 1.0e-6);
        }
        else if (row.ID.startsWith ("btn_"))
        {
            auto* button = dynamic_cast<juce::Button*> (c);
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (button->getToggleState(), row.Value > 0.0f);
        }
        else
        {
            auto* box = dynamic_cast<ZanCustomComboBox*> (c);
            ASSERT_NE (box, nullptr);
            // A choice with Max 3 needs four items.
            EXPECT_EQ (itemCount (*box), (int) row.Max + 1);
        }
    }
}

TEST_F (BuiltMainUI, EveryWidgetAndCaptionLiesWithinItsPage)
{
    // A page is only sized while it is shown; every page fills the interface when it is.
    const juce::Rectangle<int> pageArea (0, 0, uiWidth, uiHeight);
    for (auto* panel : ui.panels)
    {
        SCOPED_TRACE (panel->getName().toStdString());
        for (auto* child : panel->getChildren())
        {
            SCOPED_TRACE (child->getComponentID().toStdString());
            // Every child of every page must have a size and lie wholly inside the 1024 x 512 page
            // area.
            EXPECT_FALSE (child->getBounds().isEmpty());
            EXPECT_TRUE (pageArea.contains (child->getBounds())) << child->getBounds().toString();
        }
    }

    // A caption is readable: it is at least as wide as its text needs.
    for (auto* label : ui.labels)
        if (label->getComponentID().startsWith ("label_for_"))
        {
            SCOPED_TRACE (label->getText().toStdString());
            // The 1-pixel allowance absorbs rounding of the float text width. Text needing 80.4
            // pixels with a 4-pixel border passes in a label of 84 pixels.
            EXPECT_GE ((float) label->getWidth(),
                       label->getFont().getStringWidthFloat (label->getText()) + (float) label->getBorderSize().getLeftAndRight() - 1.0f);
        }
}
} // namespace
