// Saving and deleting programs and velocity curves while another process holds the file's lock: the editor shows
// the error at once, the musician's values and curve stay as they were, and the same actions work once it is free.

#include "EditorTestSupport.h"
#include "MobileStyleTextEditor.h"
#include "VelocityCurveFile.h"
#include "ZanSubPresets.h"
#include "ZanVelocityCurveEditor.h"
#include "support/LockHolderProcess.h"

using namespace EditorTest;

using EditorHeldFilesWindow = OpenEditor;

namespace
{
// Each LockHolderProcess below is handed one of these paths, the data file's own path with ".lock"
// added, so the editor finds that file's lock taken while it saves or deletes.
std::string lockOf (const juce::String& path) { return (path + ".lock").toStdString(); }
} // namespace

// The order matters: the user's curve and program must be saved before the locks are taken, so the
// failed attempts have something on disk that must stay unchanged.
TEST_F (EditorHeldFilesWindow, SavesAndDeletesShowTheErrorAndKeepTheWorkUntilTheFileIsFree)
{
    auto& curve = *processor->velocityCurveEditor;
    const auto curvePath = processor->subPresets->getCurveFilePath();
    const auto bankPath = home.userDataFolder() + "Corvala.programs";
    auto* curveList = box ("cmb_SelectVelocityCurve", "panel_velocitycurve");
    ASSERT_NE (curveList, nullptr);

    // A curve and a program of the user's own, then edits of both that are not saved yet.
    curve.curvePoints.set (4, { 64, 100 });
    // The table that mapVelocity reads is rebuilt only here, so without this call the saved curve
    // would not hold the new point.
    curve.RebuildVelocityTable();
    editor->SaveVelocityCurveAs ("Heavy hands");
    editor->SaveProgramAs ("Mine");
    // Runs the queued messages so the checks below see the saved program and the chosen curve.
    pump();
    ASSERT_EQ (processor->GetGlobalOption ("VelocityCurve", {}), "Heavy hands");
    ASSERT_EQ (editor->programList->getShownText(), "Mine");
    // From here on the curve maps 64 to 110 while its file still holds 100, so a check that reads
    // 110 later shows the edit in memory was kept.
    curve.curvePoints.set (4, { 64, 110 });
    curve.RebuildVelocityTable();
    setParameter ("sld_Volume", 0.31f);
    // Snapshot of the bank's names, to prove that no failed attempt added or removed a program.
    const auto programs = programNames();

    struct Attempt
    {
        const char* what;
        std::function<void()> act;
        const char* error;
    };
    // There are two attempts per file, and each error text names the file whose lock is held.
    const Attempt attempts[] = {
        { "save a curve", [&] { editor->SaveVelocityCurveAs ("Not now"); }, "There was an error trying to save the Velocity Curves file." },
        { "delete a curve", [&] { editor->DeleteVelocityCurve ("Heavy hands", true); }, "There was an error trying to save the Velocity Curves file." },
        { "save a program", [&] { editor->SaveProgramAs ("Not now"); }, "There was an error trying to save the Program Bank file." },
        { "delete a program", [&] { editor->DeleteCurrentProgram (true); }, "There was an error trying to save the Program Bank file." },
    };

    {
        // Both holders exist only inside this block, and the section after it expects both files
        // to be free.
        LockHolderProcess curveHolder (lockOf (curvePath)), bankHolder (lockOf (bankPath));
        ASSERT_TRUE (curveHolder.isHolding() && bankHolder.isHolding());

        for (const auto& attempt : attempts)
        {
            // The previous attempt's dialog is closed and kind is set to -1, so a 2 left over from
            // that attempt cannot satisfy this attempt's check.
            editor->dialogWindow->Close();
            editor->dialogWindow->kind = -1;
            attempt.act();
            EXPECT_EQ (editor->dialogWindow->kind, 2) << attempt.what;
            EXPECT_EQ (editor->dialogWindow->title, "ERROR!") << attempt.what;
            EXPECT_EQ (editor->dialogWindow->text, juce::String (attempt.error)) << attempt.what;
            // Both holders still running shows the editor reported the error without waiting for a
            // holder to finish.
            EXPECT_TRUE (curveHolder.isRunning() && bankHolder.isRunning()) << attempt.what << " waited for the lock";
        }
        pump();

        // Nothing was saved or deleted, and what is being played stays.
        EXPECT_EQ (VelocityCurveFile (juce::File (curvePath)).getCurveNames(), juce::StringArray ({ "Heavy hands" }));
        EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", {}), "Heavy hands");
        // 110 is the unsaved edit, not the 100 on disk: a failed delete must not reload or reset
        // the curve.
        EXPECT_EQ (curve.mapVelocity (64), 110);
        EXPECT_EQ (programNames(), programs);
        EXPECT_EQ (editor->programList->getShownText(), "Mine");
        EXPECT_NEAR (parameter ("sld_Volume"), 0.31f, 1e-3);
    }

    // Free again: the same actions work.
    editor->dialogWindow->kind = -1;
    editor->SaveProgramAs ("Now");
    pump();
    // kind staying -1 means no dialog opened, so the save went through.
    EXPECT_EQ (editor->dialogWindow->kind, -1);
    EXPECT_TRUE (programNames().contains ("Now"));
    EXPECT_EQ (editor->programList->getShownText(), "Now");
    EXPECT_NEAR (parameter ("sld_Volume"), 0.31f, 1e-3);

    // The current program is now "Now", so this removes it and leaves the earlier "Mine".
    editor->DeleteCurrentProgram (true);
    pump();
    EXPECT_FALSE (programNames().contains ("Now"));
    EXPECT_TRUE (programNames().contains ("Mine"));

    // This removes the only user curve, which leaves the file with no names and makes "Linear"
    // current again.
    editor->DeleteVelocityCurve ("Heavy hands", true);
    EXPECT_EQ (editor->dialogWindow->kind, -1);
    EXPECT_TRUE (VelocityCurveFile (juce::File (curvePath)).getCurveNames().isEmpty());
    EXPECT_EQ (processor->GetGlobalOption ("VelocityCurve", {}), "Linear");
}
