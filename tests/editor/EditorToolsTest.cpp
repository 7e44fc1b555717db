#include "EditorTestSupport.h"
#include "ZanVelocityCurveEditor.h"
#include "ZanSubPresets.h"
#include "ZanHtmlTextEdit.h"
#include "ZanSquareButton2.h"
#include "ZanAnimatedAboutScreen.h"
#include "MobileStyleTextEditor.h"
#include "VelocityCurveFile.h"
#include "ZanResources.h"
#include "CZanLogo.h"
#include "widgets/MouseEventMaker.h"
#include "widgets/WidgetTestHelpers.h"

#include <functional>

using namespace EditorTest;

using EditorCurvesWindow = OpenEditor;

TEST_F (EditorCurvesWindow, ChosenCurvesFillTheTableTheAudioThreadReads)
{
    auto& curve = *processor->velocityCurveEditor;
    struct Case { const char* name; int input; int output; };
    const Case cases[] = {
        { "Linear", 1, 1 }, { "Linear", 100, 100 }, { "Linear", 0, 0 },
        { "Fast keyboard 1", 1, 1 }, { "Fast keyboard 1", 8, 4 }, { "Fast keyboard 1", 16, 9 },
        { "Fast keyboard 1", 127, 127 }, { "Slow keyboard 2", 16, 26 },
    };

    auto* list = box ("cmb_SelectVelocityCurve", "panel_velocitycurve");
    ASSERT_NE (list, nullptr);
    for (const auto& c : cases)
    {
        const int item = curve.factoryCurveNames.indexOf (c.name) + 1;
        list->setSelectedId (item);
        editor->handleUiEvent ({}, "cmb_SelectVelocityCurve", (double) item);
        EXPECT_EQ (curve.mapVelocity (c.input), c.output) << c.name << " " << c.input;
        EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", {}), juce::String (c.name));
    }
}

TEST_F (EditorCurvesWindow, SavedCurvesAreListedSelectedAndDeleted)
{
    auto& curve = *processor->velocityCurveEditor;
    auto* list = box ("cmb_SelectVelocityCurve", "panel_velocitycurve");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumItems(), 5);

    curve.curvePoints.set (4, { 64, 100 });
    curve.RebuildVelocityTable();
    editor->handleUiEvent ({}, "btn_VelocityCurve_Add", 0.0);
    ASSERT_NE (editor->textEntry, nullptr);
    editor->textEntry->onTextConfirmed ("Heavy hands");
    EXPECT_EQ (list->getNumItems(), 6);
    EXPECT_EQ (list->getSelectedId(), 6);
    EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", {}), "Heavy hands");

    // Loading it again gives back the saved points.
    processor->LoadCurve ("Linear");
    processor->LoadCurve ("Heavy hands");
    EXPECT_EQ (curve.mapVelocity (64), 100);

    // Factory names are refused, and factory curves cannot be deleted.
    editor->SaveVelocityCurveAs ("Fast keyboard 2");
    EXPECT_EQ (editor->dialogWindow->title, "ERROR");
    EXPECT_EQ (VelocityCurveFile (juce::File (processor->subPresets->getCurveFilePath())).getCurveNames(),
               juce::StringArray ({ "Heavy hands" }));
    list->setSelectedId (2);
    editor->handleUiEvent ({}, "btn_VelocityCurve_Del", 0.0);
    EXPECT_EQ (editor->dialogWindow->text, "Factory curves can't be deleted.");

    // A user curve is deleted on confirmation only, and the linear curve becomes current.
    list->setSelectedId (6);
    editor->handleUiEvent ({}, "btn_VelocityCurve_Del", 0.0);
    EXPECT_EQ (editor->dialogWindow->title, "ARE YOU SURE?");
    editor->DeleteVelocityCurve ("Heavy hands", false);
    EXPECT_EQ (list->getNumItems(), 6);
    editor->DeleteVelocityCurve ("Heavy hands", true);
    EXPECT_EQ (list->getNumItems(), 5);
    EXPECT_EQ (list->getSelectedId(), 1);
    EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", {}), "Linear");
    EXPECT_EQ (curve.mapVelocity (64), 64);
}

TEST_F (EditorCurvesWindow, AFailedSaveIsReportedAndTheNameIsNotKept)
{
    const juce::File curveFile (processor->subPresets->getCurveFilePath());
    // A folder with something in it where the file should be: the write must fail.
    ASSERT_TRUE (curveFile.createDirectory());
    ASSERT_TRUE (curveFile.getChildFile ("inside").replaceWithText ("x"));

    editor->SaveVelocityCurveAs ("Never written");
    EXPECT_EQ (editor->dialogWindow->kind, 2);
    EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", "Linear"), "Linear");
    EXPECT_EQ (box ("cmb_SelectVelocityCurve", "panel_velocitycurve")->getNumItems(), 5);
}

// The picture on the settings button shows the curve alone: no markers of played notes, and no ring or readout of
// the point the mouse hovered last (the page may be left, or the editor closed, while the mouse is over a point).
TEST_F (EditorCurvesWindow, ClosingTheCurvePageDrawsItOnTheSettingsButtonWithoutMarkersOrHover)
{
    auto& curve = *processor->velocityCurveEditor;
    editor->handleUiEvent ({}, "btn_VelocityCurve_Open", 0.0);
    curve.velocityMarkers[90] = 1.0f;
    const auto point = ZanVelocityCurveEditor::plotPosition (curve.curvePoints[3], curve.getWidth(), curve.getHeight());
    curve.mouseMove (MouseEventMaker::at (curve, point));
    ASSERT_EQ (curve.hoveredPoint, 3);

    editor->handleUiEvent ({}, "btn_VelocityCurve_Close", 0.0);
    EXPECT_EQ (curve.velocityMarkers[90].load(), 0.0f);
    EXPECT_EQ (curve.hoveredPoint, -1);

    auto* button = dynamic_cast<ZanSquareButton2*> (editor->pluginUI->getChildComponentByID (
        "btn_VelocityCurve_Open", editor->pluginUI->getTabContentComponentByTabID ("panel_settings"), 0));
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (button->buttonImage.isValid());

    // The same curve drawn by a component that was never hovered and never heard a note.
    ZanVelocityCurveEditor plain;
    plain.setSize (curve.getWidth(), curve.getHeight());
    plain.curvePoints = curve.curvePoints;
    juce::Image expected (juce::Image::ARGB, plain.getWidth(), plain.getHeight(), true);
    {
        juce::Graphics g (expected);
        plain.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (WidgetTest::samePixels (button->buttonImage, expected));
}

using EditorHelpWindow = OpenEditor;

TEST_F (EditorHelpWindow, LinksHistoryBackAndSearch)
{
    auto& browser = editor->helpBrowser;
    ASSERT_NE (browser.htmlView, nullptr);
    editor->handleUiEvent ({}, "btn_Help", 0.0); // the help page, where its buttons are
    ASSERT_EQ (browser.history.size(), 1);
    EXPECT_EQ (browser.history[0].page, "help.htm");
    const auto manual = browser.htmlView->textEditor->getText();
    EXPECT_TRUE (manual.contains ("Velocity curve"));
    EXPECT_TRUE (manual.startsWith ("Corvala user's manual\nCorvala is")) << manual.substring (0, 40);
    EXPECT_TRUE (manual.contains (".\n\nGetting started\n  - Choose"));

    // Back on the first page does nothing.
    editor->handleUiEvent ({}, "btn_Help_back", 0.0);
    EXPECT_EQ (browser.history.size(), 1);

    // Following the licence link and coming back.
    bool foundLink = false;
    for (const auto& link : browser.htmlView->links)
        if (link.linkTarget == "help_eula.htm")
        {
            browser.htmlView->openLink (link);
            foundLink = true;
        }
    ASSERT_TRUE (foundLink);
    EXPECT_EQ (browser.history.size(), 2);
    EXPECT_TRUE (browser.htmlView->textEditor->getText().contains ("licence agreement"));
    EXPECT_TRUE (browser.htmlView->textEditor->getText().contains (juce::String::charToString (0xab) + " Back"));
    editor->handleUiEvent ({}, "btn_Help_back", 0.0);
    EXPECT_EQ (browser.history.size(), 1);
    EXPECT_EQ (browser.htmlView->textEditor->getText(), manual);

    // A page that does not exist keeps what is shown but is recorded, so back returns to it.
    browser.LoadPage ("missing.htm", false);
    EXPECT_EQ (browser.history.size(), 2);
    EXPECT_EQ (browser.htmlView->textEditor->getText(), manual);

    // Search: the prompt's text is searched, "next" moves on, and before any search "next" selects nothing.
    editor->handleUiEvent ({}, "btn_Help_next", 0.0);
    EXPECT_TRUE (browser.htmlView->textEditor->getHighlightedRegion().isEmpty());
    editor->handleUiEvent ({}, "btn_Help_search", 0.0);
    ASSERT_NE (editor->textEntry, nullptr);
    editor->textEntry->onTextConfirmed ("tremolo");
    const auto first = browser.htmlView->textEditor->getHighlightedRegion();
    EXPECT_FALSE (first.isEmpty());
    editor->handleUiEvent ({}, "btn_Help_next", 0.0);
    EXPECT_GT (browser.htmlView->textEditor->getHighlightedRegion().getStart(), first.getStart());
}

TEST (HelpPages, UseOnlyTheMarkupTheViewReads)
{
    for (const auto* page : { "help.htm", "help_eula.htm" })
    {
        int size = 0;
        const char* data = ZanResources::getResource (page, size);
        ASSERT_NE (data, nullptr) << page;
        const juce::String text (data, (size_t) size);
        for (const auto* forbidden : { "<link", "<title", "<style", "<BR", "<P>", "&copy;" })
            EXPECT_FALSE (text.contains (forbidden)) << page << " " << forbidden;
        for (int i = 0; i < size; ++i)
            EXPECT_TRUE ((juce::uint8) data[i] < 0x80 || (juce::uint8) data[i] >= 0xa0) << page << " byte " << i;
    }
}

TEST (AboutScreen, TextMotionFollowsItsKeys)
{
    ZanAnimatedAboutScreen screen;
    ASSERT_EQ (screen.textStates.size(), 361);
    const float step = std::sin (juce::MathConstants<float>::pi / 180.0f);
    EXPECT_NEAR (screen.textStates[0].alpha, step, 1e-4);
    EXPECT_NEAR (screen.textStates[0].scale, 0.5f + 0.5f * step, 1e-4);

    struct Case { int frame; float alpha, scale, dy; };
    for (auto c : { Case { 89, 1.0f, 1.0f, 0.0f }, Case { 299, 1.0f, 1.3f, 0.0f }, Case { 360, 0.0f, 0.5f, -99.0f } })
    {
        // The ramps add their steps in single precision, so a segment ends within a small fraction of its key.
        EXPECT_NEAR (screen.textStates[c.frame].alpha, c.alpha, 2e-3) << c.frame;
        EXPECT_NEAR (screen.textStates[c.frame].scale, c.scale, 2e-3) << c.frame;
        EXPECT_NEAR (screen.textStates[c.frame].dy, c.dy, 0.2) << c.frame;
    }

    screen.setSize (1100, 600);
    EXPECT_EQ (screen.imageOffset, juce::Point<int> (38, 44));

    for (int i = 0; i < 361; ++i)
        screen.Update();
    const auto rest = screen.textView.getTransform();
    screen.Update();
    EXPECT_EQ (screen.textView.getTransform().mat00, rest.mat00);
    EXPECT_EQ (screen.textFrame, 361);
}

// The compiler writes its date month first, with days 1 to 9 padded by a blank ("Feb  3 2025"); the card shows
// the day first without padding ("3 Feb 2025").
TEST (AboutScreen, TheBuildDateShowsTheDayFirstWithoutPadding)
{
    for (const auto* month : { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
        for (int day = 1; day <= 31; ++day)
        {
            const auto compiled = juce::String (month) + (day < 10 ? "  " : " ") + juce::String (day) + " 2025";
            EXPECT_EQ (ZanAnimatedAboutScreen::formatBuildDate (compiled),
                       juce::String (day) + " " + month + " 2025") << compiled;
        }

    struct Case { const char* compiled; const char* shown; };
    for (auto c : { Case { "Dec 31 1999", "31 Dec 1999" }, Case { "", "" }, Case { "Feb 2025", "Feb 2025" },
                    Case { "Feb xx 2025", "Feb xx 2025" } })
        EXPECT_EQ (ZanAnimatedAboutScreen::formatBuildDate (c.compiled), juce::String (c.shown)) << c.compiled;

    // The card shows the date its own code was compiled on, which a build that runs past midnight compiles a day
    // before this test: the shape is checked, not the day.
    const auto card = ZanAnimatedAboutScreen::makeCardText();
    const auto shown = juce::StringArray::fromTokens (card.fromLastOccurrenceOf ("build date: ", false, false), " ", "");
    ASSERT_EQ (shown.size(), 3) << card;
    EXPECT_TRUE (shown[0].containsOnly ("0123456789") && shown[0].getIntValue() >= 1 && shown[0].getIntValue() <= 31
                 && ! shown[0].startsWith ("0")) << card;
    EXPECT_TRUE (juce::StringArray ({ "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" })
                     .contains (shown[1])) << card;
    EXPECT_TRUE (shown[2].length() == 4 && shown[2].containsOnly ("0123456789")) << card;
    EXPECT_FALSE (card.contains ("  "));
}

TEST (AboutScreen, ClipsThatHoldNoWholeFrameAreRejected)
{
    auto zipOf = [] (size_t bytes) {
        juce::MemoryBlock zip;
        juce::ZipFile::Builder builder;
        juce::MemoryBlock entry (bytes, true);
        builder.addEntry (new juce::MemoryInputStream (entry, true), 0, "Animation.bin", juce::Time (2025, 0, 1, 0, 0));
        juce::MemoryOutputStream out (zip, false);
        builder.writeToStream (out, nullptr);
        out.flush();
        return zip;
    };

    struct Case { juce::MemoryBlock data; bool accepted; int frames; };
    const Case cases[] = {
        { {}, false, 0 },
        { juce::MemoryBlock ("not an archive", 14), false, 0 },
        { zipOf (65535), false, 0 },
        { zipOf (65536 * 2 + 100), true, 2 },
    };
    for (const auto& c : cases)
    {
        ZanAnimatedAboutScreen screen;
        EXPECT_EQ (screen.loadClip (c.data.getData(), c.data.getSize()), c.accepted) << c.data.getSize();
        EXPECT_EQ (screen.frameCount, c.frames);
        EXPECT_EQ (screen.ringImage != nullptr, c.accepted);

        // Painting without a clip shows black and touches no missing data.
        screen.setSize (1024, 512);
        juce::Image picture (juce::Image::ARGB, 1024, 512, true);
        juce::Graphics g (picture);
        screen.paint (g);
        screen.paint (g);
        screen.paint (g);
        EXPECT_EQ (screen.frameIndex, c.accepted ? 1 : 0); // three paints over two frames wrap to frame 1
    }
}

using EditorAboutWindow = OpenEditor;

TEST_F (EditorAboutWindow, TheLogoOpensTheAnimatedScreenAndAClickClosesIt)
{
    editor->logo->onClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, editor->logo.get(), editor->logo.get(), juce::Time(),
                                             {}, juce::Time(), 1, false));
    ASSERT_NE (editor->aboutScreen, nullptr);
    auto& screen = *editor->aboutScreen;
    EXPECT_TRUE (screen.isVisible());
    EXPECT_EQ (screen.frameCount, 525);
    EXPECT_EQ (screen.textFrame, 1);
    EXPECT_EQ (screen.getBounds(), editor->pluginUI->getLocalBounds());

    screen.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &screen, &screen, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE (screen.isVisible());
    EXPECT_EQ (screen.animationData, nullptr);
    EXPECT_EQ (screen.maskedImage, nullptr);
    screen.Update(); // still counts on, hidden, without images

    editor->ShowAboutScreen();
    EXPECT_EQ (editor->aboutScreen->textFrame, 1);
}

// The screen's next frame waits for the last one to be painted, and for as long again as its paint took, so a
// machine too slow for the frame rate shows fewer frames instead of queueing paints without end.
TEST_F (EditorAboutWindow, ANewFrameWaitsForTheLastOneToBePainted)
{
    editor->ShowAboutScreen();
    pump();
    auto& screen = *editor->aboutScreen;
    ASSERT_TRUE (screen.isShowing());

    screen.Update();
    const double asked = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (screen.wantsNextFrame (asked)) << "a frame asked for and not painted";
    EXPECT_TRUE (screen.wantsNextFrame (asked + 1000.0)) << "a paint that never comes stops the animation for good";

    juce::Image picture (juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true);
    juce::Graphics g (picture);
    const double beforePaint = juce::Time::getMillisecondCounterHiRes();
    screen.paint (g);
    const double afterPaint = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (screen.wantsNextFrame (beforePaint));
    EXPECT_TRUE (screen.wantsNextFrame (afterPaint + (afterPaint - beforePaint)));

    // Out of sight, whether the screen itself, the interface it lies on or the whole editor is hidden or taken out of
    // its window, no paint comes: the screen counts on unpaced, and is paced again once back in sight.
    struct Hiding
    {
        const char* what;
        std::function<void (bool)> show;
    };
    const Hiding hidings[] = {
        { "the screen hidden", [&] (bool shown) { screen.setVisible (shown); } },
        { "the interface hidden", [&] (bool shown) { editor->pluginUI->setVisible (shown); } },
        { "the editor hidden", [&] (bool shown) { editor->setVisible (shown); } },
        { "the editor out of its window", [&] (bool shown) { shown ? editor->addToDesktop (0) : editor->removeFromDesktop(); } },
    };
    for (const auto& hiding : hidings)
    {
        SCOPED_TRACE (hiding.what);
        screen.Update();
        const double frameAsked = juce::Time::getMillisecondCounterHiRes();
        hiding.show (false);
        EXPECT_TRUE (screen.wantsNextFrame (frameAsked)) << "a screen out of sight counts on";
        hiding.show (true);
        EXPECT_FALSE (screen.wantsNextFrame (frameAsked)) << "a frame asked for and not painted";
    }
}
