// The PluginUI host: values pushed by control ID, lookups, tabs and reports.

#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using UiTest::build;
using UiTest::param;

namespace
{
// Two tabs whose names differ from their panel IDs, with one control of each kind that Update changes.
juce::String twoTabs()
{
    // Panel IDs (panel_main, panel_help) differ from their tab names (MAIN, HELP), so the lookup
    // tests can tell ID from name. The roller's items are out of order and repeat ID 3, and "twin"
    // is declared twice with different control types, once on each panel.
    return "<Product Code=\"MAIN\" Name=\"main\" Width=\"1024\" Height=\"512\" TabHeight=\"30\"><MainWindow>"
           "<Panel ID=\"panel_main\" Name=\"MAIN\">"
         + param ("ID=\"tog\" Type=\"ToggleButton\"") + param ("ID=\"knob\" Type=\"CustomKnob\" Max=\"10\"", "<CustomKnob/>")
         + param ("ID=\"cmb\" Type=\"ComboBox\"",
                  "<ComboBox><Item ID=\"1\" Text=\"a\"/><Item ID=\"2\" Text=\"b\"/><Item ID=\"3\" Text=\"c\"/></ComboBox>")
         + param ("ID=\"ccb\" Type=\"CustomComboBox\"",
                  "<CustomComboBox><Item ID=\"1\" Text=\"a\"/><Item ID=\"2\" Text=\"b\"/><Item ID=\"3\" Text=\"c\"/></CustomComboBox>")
         + param ("ID=\"roll\" Type=\"RollerBox\"",
                  "<RollerBox><Item ID=\"3\" Text=\"x\"/><Item ID=\"1\" Text=\"y\"/><Item ID=\"3\" Text=\"z\"/></RollerBox>")
         + param ("ID=\"led\" Type=\"LED\"", "<LED/>")
         + param ("ID=\"meter\" Type=\"vuMeter\"", "<vuMeter dbMin=\"-64\" dbMax=\"6\"/>")
         + param ("ID=\"twin\" Type=\"CustomKnob\"", "<CustomKnob/>")
         + "</Panel><Panel ID=\"panel_help\" Name=\"HELP\">"
         + param ("ID=\"twin\" Type=\"ToggleButton\"") + param ("ID=\"help_label\" Type=\"Label\"", "<Label/>Help")
         + "</Panel></MainWindow></Product>";
}
} // namespace

TEST (PluginUIHost, AnEmptyInterfaceHasItsDefaultsAndFindsNothing)
{
    // A default-constructed interface is expected to be 640 by 480 with no tabs, and every lookup
    // on it returns nullptr.
    PluginUI ui;
    EXPECT_EQ (ui.width, 640);
    EXPECT_EQ (ui.height, 480);
    EXPECT_EQ (ui.tabbedComponent->getNumTabs(), 0);
    EXPECT_EQ (ui.getSlider ("a"), nullptr);
    EXPECT_EQ (ui.getLabel ("a"), nullptr);
    EXPECT_EQ (ui.getTabContentComponentByTabID ("a"), nullptr);
    EXPECT_EQ (ui.tabbedComponent->getTabContentComponentByTabName ("a"), nullptr);
    EXPECT_EQ (ui.getChildComponentByID ("a", nullptr, 0), nullptr);
    // The Update and tab calls have no expectations; on an empty interface with unknown IDs they
    // only need to return without crashing.
    ui.Update ("a", 1.0);
    ui.setCurrentTabByName ("a");
    ui.setCurrentTabByID ("a");
}

TEST (PluginUIHost, UpdateShowsValuesWithoutReportingThem)
{
    auto ui = build (twoTabs());
    UiTest::Reports reports;
    // Reports are attached before any Update, so any report Update raised would show up in
    // reports.list.
    reports.attach (*ui);

    struct Case
    {
        const char* id;
        double value;
        std::function<bool (PluginUI&)> holds;
    };
    // Cases run in order against the same interface, so each one starts from the state the case
    // before it left. For example, NaN on the knob is expected to keep the 7.0 set just before.
    const Case cases[] = {
        { "tog", 0.5, [] (PluginUI& u) { return u.toggleButtons[0]->getToggleState(); } },
        { "tog", 0.0, [] (PluginUI& u) { return ! u.toggleButtons[0]->getToggleState(); } },
        { "tog", -1.0, [] (PluginUI& u) { return ! u.toggleButtons[0]->getToggleState(); } },
        { "knob", 7.0, [] (PluginUI& u) { return u.sliders[0]->getValue() == 7.0; } },
        { "knob", std::numeric_limits<double>::quiet_NaN(), [] (PluginUI& u) { return u.sliders[0]->getValue() == 7.0; } },
        // Choices go to the nearest item: a value a hair below 3 means 3.
        { "cmb", 2.9, [] (PluginUI& u) { return u.comboBoxes[0]->getSelectedId() == 3; } },
        { "cmb", 1.2, [] (PluginUI& u) { return u.comboBoxes[0]->getSelectedId() == 1; } },
        { "ccb", 1.9999, [] (PluginUI& u) { return u.customComboBoxes[0]->getSelectedId() == 2; } },
        { "roll", 3.0, [] (PluginUI& u) { return u.rollerBoxes[0]->getSelectedIndex() == 2; } },
        { "roll", 0.6, [] (PluginUI& u) { return u.rollerBoxes[0]->getSelectedIndex() == 1; } },
        { "roll", 9.0, [] (PluginUI& u) { return u.rollerBoxes[0]->getSelectedIndex() == 1; } },
        { "led", 0.1, [] (PluginUI& u) { return u.leds[0]->brightness == 0.4f; } },
        { "led", 1.5, [] (PluginUI& u) { return u.leds[0]->brightness == 1.0f; } },
        { "meter", 0.0, [] (PluginUI& u) { return u.vuMeters[0]->level == 0.0f; } },
        { "meter", 1.0, [] (PluginUI& u) { return std::abs (u.vuMeters[0]->level - 64.0f / 70.0f) < 1.0e-6f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.value));
        // The synchronous notification is passed on purpose. Even then, Update must not raise a
        // report.
        ui->Update (c.id, c.value, juce::sendNotificationSync);
        EXPECT_TRUE (c.holds (*ui));
    }
    EXPECT_TRUE (reports.list.empty());

    // Every control of an ID follows, on whichever panel it is.
    ui->Update ("twin", 1.0);
    // The vectors follow declaration order. The second CustomKnob (twin) is sliders[1], and the
    // ToggleButton on the help panel is toggleButtons[1].
    EXPECT_EQ (ui->sliders[1]->getValue(), 1.0);
    EXPECT_TRUE (ui->toggleButtons[1]->getToggleState());
    EXPECT_TRUE (reports.list.empty());
}

TEST (PluginUIHost, LookupsAndTabsFindPanelsByIdAndTabsByName)
{
    auto ui = build (twoTabs());
    std::vector<std::pair<int, juce::String>> tabReports;
    ui->onTabChanged = [&tabReports] (int index, const juce::String& name) { tabReports.emplace_back (index, name); };

    // Panels are found by their ID attribute only. Passing the tab name "HELP" to the same lookup
    // finds nothing.
    auto* help = ui->getTabContentComponentByTabID ("panel_help");
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help, ui->panels[1]);
    EXPECT_EQ (ui->tabbedComponent->getTabContentComponentByTabName ("HELP"), help);
    EXPECT_EQ (ui->getTabContentComponentByTabID ("HELP"), nullptr);

    // A lookup is limited to the given parent, so the same ID "twin" gives a different control on
    // each panel.
    EXPECT_EQ (ui->getChildComponentByID ("twin", help, 0), ui->toggleButtons[1]);
    EXPECT_EQ (ui->getChildComponentByID ("twin", ui->panels[0], 0), ui->sliders[1]);
    EXPECT_EQ (ui->getChildComponentByID ("nothing", help, 0), nullptr);
    EXPECT_EQ (ui->getLabel ("help_label")->getText(), "Help");
    // IDs compare exactly.
    EXPECT_EQ (ui->getLabel ("Help_label"), nullptr);

    // Only the two calls that hit an existing tab are expected to report, each with its tab index
    // and tab name. A missing name or ID does nothing.
    ui->setCurrentTabByName ("HELP");
    ui->setCurrentTabByName ("MISSING");
    ui->setCurrentTabByID ("panel_main");
    ui->setCurrentTabByID ("panel_missing");
    ASSERT_EQ (tabReports.size(), 2u);
    EXPECT_EQ (tabReports[0], std::make_pair (1, juce::String ("HELP")));
    EXPECT_EQ (tabReports[1], std::make_pair (0, juce::String ("MAIN")));
    EXPECT_EQ (ui->tabbedComponent->getCurrentTabIndex(), 0);

    // The tabs fill the interface, shown or not.
    EXPECT_EQ (ui->tabbedComponent->getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    // The depth of 30 and the 1024 by 512 bounds come from the Product's TabHeight, Width and
    // Height.
    EXPECT_EQ (ui->tabbedComponent->getTabBarDepth(), 30);
}

TEST (PluginUIHost, ListenersReportEveryUserChangeWithTheInterfaceCode)
{
    auto ui = build (twoTabs());
    UiTest::Reports reports;
    reports.attach (*ui);

    // These are user-style changes made directly on the controls, unlike Update. Each one is
    // expected to be reported once, in call order.
    ui->comboBoxes[0]->setSelectedId (2, juce::sendNotificationSync);
    ui->toggleButtons[0]->setToggleState (true, juce::sendNotificationSync);
    ui->sliders[0]->setValue (3.0, juce::sendNotificationSync);

    ASSERT_EQ (reports.list.size(), 3u);
    EXPECT_EQ (reports.list[0].code, "MAIN");
    EXPECT_EQ (reports.list[0].id, "cmb");
    // A combo box reports its selected item ID as the value. A toggle reports 1.0 for on.
    EXPECT_EQ (reports.list[0].value, 2.0);
    EXPECT_EQ (reports.list[1].id, "tog");
    EXPECT_EQ (reports.list[1].value, 1.0);
    EXPECT_EQ (reports.list[2].id, "knob");
    EXPECT_EQ (reports.list[2].value, 3.0);

    // Without a callback the reports are dropped.
    ui->onValueChanged = nullptr;
    // With no callback set, this change must not crash. There is nothing to assert.
    ui->sliders[0]->setValue (4.0, juce::sendNotificationSync);
}
