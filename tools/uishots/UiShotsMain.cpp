// corvala-ui-shots: builds the editor's panels from the embedded UI description, as the editor does, and writes a
// picture of every page as a PNG file, so that a person can look at the panels without a host.

#include "../common/PngFile.h"
#include "PluginUI.h"
#include "ZanResources.h"
#include "ZanVelocityCurveEditor.h"

#include <cstdio>

namespace
{
juce::String embeddedText (const juce::String& fileName)
{
    int size = 0;
    const char* data = ZanResources::getResource (fileName, size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

/** Fills the program list with the factory bank's names, as the editor does from the program bank. */
void fillProgramList (PluginUI& ui)
{
    auto* list = dynamic_cast<ZanCustomComboBox*> (
        ui.getChildComponentByID ("cmb_SelectProgram", ui.getTabContentComponentByTabID ("panel_main"), 0));
    const auto bank = juce::XmlDocument::parse (embeddedText ("FactoryBank.xml"));
    if (list == nullptr || bank == nullptr)
        return;

    int id = 1;
    for (auto* program : bank->getChildWithTagNameIterator ("Program"))
        list->addItem (program->getStringAttribute ("Name"), id++, juce::Colour (0x00000000));
    list->setSelectedId (1);
}

/** Puts a velocity-curve component with a gentle curve where the editor puts the processor's, and fills the
    curve list with the built-in names. */
void showVelocityCurve (PluginUI& ui, ZanVelocityCurveEditor& curve)
{
    auto* panel = ui.getTabContentComponentByTabID ("panel_velocitycurve");
    if (panel == nullptr)
        return;

    for (int k = 0; k <= 8; ++k)
    {
        const auto in = juce::jmin (127, 16 * k);
        curve.curvePoints.add ({ in, (int) (127.0f * std::pow ((float) in / 127.0f, 0.825f)) });
    }
    curve.RebuildVelocityTable();
    curve.setBounds (10, 100, panel->getWidth() - 20, 400);
    panel->addAndMakeVisible (curve);

    if (auto* list = dynamic_cast<ZanCustomComboBox*> (ui.getChildComponentByID ("cmb_SelectVelocityCurve", panel, 0)))
    {
        for (int i = 0; i < curve.factoryCurveNames.size(); ++i)
            list->addItem (curve.factoryCurveNames[i], i + 1, juce::Colour (0xffbaf4ff));
        list->setSelectedId (4);
    }
}

/** What the editor's start-up shows besides the parameters: the version, and the curve drawn on the settings
    page's velocity-curve button. */
void showEditorDetails (PluginUI& ui, ZanVelocityCurveEditor& curve)
{
    if (auto* version = ui.getLabel ("lbl_VersionInfo"))
        version->setText ("v.1.0.0", juce::dontSendNotification);

    auto* button = dynamic_cast<ZanSquareButton2*> (
        ui.getChildComponentByID ("btn_VelocityCurve_Open", ui.getTabContentComponentByTabID ("panel_settings"), 0));
    if (button != nullptr && curve.getWidth() > 0 && curve.getHeight() > 0)
    {
        juce::Image snapshot (juce::Image::ARGB, curve.getWidth(), curve.getHeight(), true);
        juce::Graphics g (snapshot);
        curve.paintEntireComponent (g, true);
        button->buttonImage = snapshot;
        button->buttonImageOpacity = 1.0f;
        button->repaint();
    }
}

/** Pictures of the main page's sections, under the names the help pages show them by: each the frame of one
    section (or two, side by side) cut out of the page. Returns the number of pictures that could not be written. */
int writeSections (PluginUI& ui, const juce::File& folder)
{
    auto* panel = ui.getTabContentComponentByTabID ("panel_main");
    if (panel == nullptr)
        return 1;

    juce::Image page (juce::Image::RGB, ui.getWidth(), ui.getHeight(), true);
    {
        juce::Graphics g (page);
        ui.paintEntireComponent (g, true);
    }

    const std::pair<const char*, juce::StringArray> sections[] = {
        { "eq.png", { "grp_EQ" } },           { "amp.png", { "grp_Amp" } },
        { "trem.png", { "grp_Tremolo" } },    { "ph.png", { "grp_Phaser" } },
        { "dyn.png", { "grp_Limiter" } },     { "dly_rev.png", { "grp_Delay", "grp_Reverb" } },
    };

    int failures = 0;
    for (const auto& [name, groups] : sections)
    {
        juce::Rectangle<int> area;
        for (const auto& id : groups)
            if (auto* group = ui.getChildComponentByID (id, panel, 0))
                area = area.isEmpty() ? group->getBounds() : area.getUnion (group->getBounds());

        const auto file = folder.getChildFile (name);
        if (! area.isEmpty() && writePngFile (file, page.getClippedImage (area).createCopy()))
            std::printf ("%s\n", file.getFullPathName().toRawUTF8());
        else
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            ++failures;
        }
    }
    return failures;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // corvala-ui-shots [--sections] [FOLDER]: --sections also writes the section pictures of the help pages.
    bool withSections = false;
    juce::String folderName ("demo");
    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--sections")
            withSections = true;
        else
            folderName = argv[i];
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderName);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto description = embeddedText ("MainUI.xml");
    if (description.isEmpty())
    {
        std::fprintf (stderr, "the UI description is not embedded\n");
        return 1;
    }

    int failures = 0;
    {
        ZanVelocityCurveEditor curve;
        PluginUI ui;
        ui.setVisible (true);
        // The editor switches pages itself; its tab bar takes no room.
        ui.tabbedComponent->setTabBarDepth (0);
        ui.ParseXmlUI (description);
        ui.setBounds (0, 0, ui.width, ui.height);
        ui.tabbedComponent->setBounds (ui.getLocalBounds());
        fillProgramList (ui);
        showVelocityCurve (ui, curve);
        showEditorDetails (ui, curve);

        auto shoot = [&] (const juce::String& name)
        {
            juce::Image image (juce::Image::RGB, ui.getWidth(), ui.getHeight(), true);
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colours::black);
                ui.paintEntireComponent (g, true);
            }
            const auto file = folder.getChildFile ("ui-" + name + ".png");
            if (writePngFile (file, image))
                std::printf ("%s\n", file.getFullPathName().toRawUTF8());
            else
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                ++failures;
            }
        };

        const auto tabs = ui.tabbedComponent->getTabNames();
        for (int i = 0; i < tabs.size(); ++i)
        {
            ui.tabbedComponent->setCurrentTabIndex (i, false);
            shoot (tabs[i].toLowerCase().replaceCharacter (' ', '-'));
        }

        if (withSections && ! tabs.isEmpty())
        {
            ui.tabbedComponent->setCurrentTabIndex (0, false);
            failures += writeSections (ui, folder);
        }

        // The first page once more as a player would leave it: effects on, their rate lights lit.
        if (! tabs.isEmpty())
        {
            const std::pair<const char*, double> playing[] = {
                { "btn_TremoloToggle", 1.0 }, { "btn_TremoloType", 0.0 }, { "led_TremoloRate", 0.9 },
                { "btn_PhaserToggle", 1.0 },  { "led_PhaserRate", 0.6 },  { "cmb_AmpType", 3.0 },
                { "sld_AmpDrive", 0.35 },     { "sld_AmpChorus", 0.5 },   { "sld_DelayLevel", 0.25 },
                { "sld_Limiter", 0.3 },       { "cmb_PianoType", 2.0 },   { "sld_EQ_Treble", 0.62 },
            };
            for (const auto& [id, value] : playing)
                ui.Update (id, value);
            ui.tabbedComponent->setCurrentTabIndex (0, false);
            shoot ("main-playing");

            // And with the program menu open, once its opening animation has run.
            if (auto* menu = dynamic_cast<ZanCustomComboBox*> (
                    ui.getChildComponentByID ("cmb_FileMenu", ui.getTabContentComponentByTabID ("panel_main"), 0)))
            {
                menu->Show();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (menu->animationTime + 300);
                shoot ("main-menu");
                menu->Hide();
            }
        }
        if (tabs.isEmpty())
        {
            std::fprintf (stderr, "the UI description made no page\n");
            ++failures;
        }
        // The curve belongs to this function, not to the panel that shows it.
        if (auto* parent = curve.getParentComponent())
            parent->removeChildComponent (&curve);
    }
    return failures == 0 ? 0 : 1;
}
