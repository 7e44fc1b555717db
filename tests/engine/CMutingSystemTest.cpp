/*
 * Tests CMutingSystem, which waits 50 ms of rendered frames after a queued change, fades the
 * stereo gain to silence over the next 50 ms, runs every queued action at the silent frame and
 * then fades back in. Timeline pushes a constant 1.0 through Process, so each recorded output
 * frame is the gain itself. Each queued action logs the index of the frame that was being
 * processed when it ran, so the tests read fade shape and action timing from two vectors. The
 * cases cover rate-dependent lengths, merging and ordering of changes, stretches that end at
 * framesUntilChanges, a full ring with per-setting catch-up, refused input, destruction with
 * changes still waiting, and producers on other threads racing a rendering thread.
 */
#include "CMutingSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr float kRate = 44100.0f;
    // Since gainStep is 1 / 2205 at this rate, kWait is also the number of frames a full fade
    // takes.
    constexpr int kWait = 2205;   // 50 ms at 44100 Hz

    // Renders a steady 1.0 through the muting gain and records what comes out, frame by frame.
    struct Timeline
    {
        CMutingSystem muting { kRate };
        std::vector<float> output;
        std::vector<std::pair<std::string, int>> log;

        // An action that runs inside Process logs this value before the frame is pushed, so it
        // equals the index of the frame being processed and can index output directly.
        int frame() const { return (int) output.size(); }

        void render (int frames)
        {
            for (int i = 0; i < frames; ++i)
            {
                float left = 1.0f, right = 1.0f;
                muting.Process (left, right);
                // Both channels get the same input, so unequal outputs would mean the gain was
                // applied unevenly.
                EXPECT_EQ (left, right);
                output.push_back (left);
            }
        }

        /** Renders in stretches of at most `block` frames that end where the system says its changes will run,
            as the render path does, noting the last frame of each. */
        void renderInStretches (int frames, int block, std::vector<int>& stretchEnds)
        {
            for (int done = 0; done < frames;)
            {
                const int untilChanges = muting.framesUntilChanges();
                // A count of zero or less means nothing is pending and only the block size and the
                // remaining frames bound the stretch; e.g. block 512 with 300 frames until changes
                // gives a stretch of 300.
                const int n = std::min ({ block, frames - done, untilChanges > 0 ? untilChanges : block });
                render (n);
                // This is the absolute index of the stretch's last frame, which is compared with
                // the frames the actions logged.
                stretchEnds.push_back (frame() - 1);
                done += n;
            }
        }

        void queue (const std::string& name, int setting)
        {
            // The lambda captures this, so it reads the frame counter of the Timeline that owns
            // the muting system; an ASSERT failure here returns from queue only.
            ASSERT_TRUE (muting.MuteQ ([this, name] { log.emplace_back (name, frame()); }, setting));
        }
    };
}

TEST (CMutingSystem, FadeAndWaitFollowTheRate)
{
    struct Row { float sampleRate; int wait; };
    // The wait is 0.05 × rate: 44100 gives 2205, 48000 gives 2400 and 96000 gives 4800.
    const Row rows[] = { { 44100.0f, 2205 }, { 48000.0f, 2400 }, { 96000.0f, 4800 } };

    for (const auto& row : rows)
    {
        CMutingSystem muting (row.sampleRate);
        EXPECT_EQ (muting.countdownLength, row.wait);
        // A step of 1 / (0.05 × rate) takes the gain from 1 to 0 in countdownLength frames.
        EXPECT_EQ (muting.gainStep, 1.0f / (0.05f * row.sampleRate));
        EXPECT_EQ (muting.gain, 1.0f);
        EXPECT_EQ (muting.state, CMutingSystem::kOpen);
    }
}

TEST (CMutingSystem, OneChangeWaitsFadesRunsAtSilenceAndFadesIn)
{
    Timeline t;
    t.render (10);
    ASSERT_EQ (t.output, std::vector<float> (10, 1.0f)) << "a fresh system is open";

    // Taken before queueing, so at(1) below is the first frame rendered after the call.
    const int call = t.frame();
    t.queue ("amp", 0);
    t.render (4 * kWait + 10);

    const auto at = [&] (int framesAfterCall) { return t.output[(std::size_t) (call + framesAfterCall - 1)]; };
    const float step = 1.0f / 2205.0f;

    // Frames 1 to 2204 are untouched; the first step down shows on frame 2205, giving 1 − 1/2205.
    for (int f = 1; f <= kWait - 1; ++f)
        ASSERT_EQ (at (f), 1.0f) << "waiting, frame " << f;

    EXPECT_FLOAT_EQ (at (kWait), 1.0f - step) << "first faded frame";
    EXPECT_FLOAT_EQ (at (kWait + 1), 1.0f - 2.0f * step);

    ASSERT_EQ (t.log.size(), 1u);
    const int actionFrame = t.log[0].second - call + 1;   // frames counted from 1 after the call
    // About 2205 waiting frames plus 2205 fading frames put the action near frame 4410; the bounds
    // allow two frames either way.
    EXPECT_GE (actionFrame, 2 * kWait - 2);
    EXPECT_LE (actionFrame, 2 * kWait + 2);
    EXPECT_EQ (at (actionFrame), 0.0f) << "the frame in which the change runs is silent";
    EXPECT_GE (at (actionFrame - 1), 0.0f) << "the gain never turns negative";
    // The last frame before silence holds less than one step, so the fade reaches zero from a
    // fraction of a step.
    EXPECT_LT (at (actionFrame - 1), step);

    // The fade must fall strictly on each frame from the first faded frame up to two before the
    // action.
    for (int f = kWait; f < actionFrame - 2; ++f)
        ASSERT_LT (at (f + 1), at (f)) << "fading out, frame " << f;
    for (int f = actionFrame; f < actionFrame + kWait - 1; ++f)
        ASSERT_GT (at (f + 1), at (f)) << "fading in, frame " << f;

    // The gain rises one step per frame from the silent frame, so it is back at exactly 1 on the
    // 2205th frame after it.
    EXPECT_FLOAT_EQ (at (actionFrame + 1), step);
    EXPECT_EQ (at (actionFrame + kWait + 1), 1.0f);
    EXPECT_EQ (t.output.back(), 1.0f);
    EXPECT_EQ (t.muting.state, CMutingSystem::kOpen);
}

TEST (CMutingSystem, ChangesMadeBeforeTheFirstSampleTakeEffectAtOnceAndLaterOnesFade)
{
    // With no frame yet rendered, one change and five changes are both expected to run on frame 0
    // with no fade.
    for (int changes : { 1, 5 })
    {
        SCOPED_TRACE (std::to_string (changes) + " changes before the first sample");
        Timeline t;
        for (int i = 0; i < changes; ++i)
            t.queue ("switch " + std::to_string (i), i);
        t.render (4 * kWait);

        ASSERT_EQ ((int) t.log.size(), changes);
        for (int i = 0; i < changes; ++i)
            EXPECT_EQ (t.log[(size_t) i], std::make_pair ("switch " + std::to_string (i), 0)) << "in call order, before the first sample";
        // The smallest output is 1.0, so no frame was attenuated.
        EXPECT_EQ (*std::min_element (t.output.begin(), t.output.end()), 1.0f) << "no sound has passed: nothing fades";
        EXPECT_FALSE (t.muting.hasPendingActions());

        // Once sound has passed, a change goes through the whole cycle.
        t.queue ("later", 0);
        const int call = t.frame();
        t.render (4 * kWait);
        ASSERT_EQ ((int) t.log.size(), changes + 1);
        // A change queued after sound has passed needs the wait plus the fade-out, about 2 × 2205
        // frames, before it runs.
        EXPECT_GE (t.log.back().second - call, 2 * kWait - 3);
        EXPECT_EQ (*std::min_element (t.output.begin() + call, t.output.end()), 0.0f) << "the later change runs at silence";
    }
}

TEST (CMutingSystem, StretchesEndingWhereItSaysMeetTheSilentFrameAtTheirLastFrame)
{
    // A change alone; one restarted during the wait; one joining the fade-out under way; at two block sizes.
    struct Row { const char* name; std::vector<int> changeFrames; int block; };
    // The second row queues its second change 1400 frames into the first one's wait; the third
    // queues it at frame 3405, 900 frames into the fade-out.
    const Row rows[] = {
        { "one change", { 300 }, 512 },
        { "restarted wait", { 300, 1700 }, 512 },
        { "joining the fade", { 300, 300 + kWait + 900 }, 4096 },
        { "one change, small blocks", { 300 }, 64 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Timeline t;
        std::vector<int> stretchEnds;
        int rendered = 0;
        for (size_t i = 0; i < row.changeFrames.size(); ++i)
        {
            // Stretches up to each change frame are rendered first, so each change is queued
            // exactly at its listed frame.
            t.renderInStretches (row.changeFrames[i] - rendered, row.block, stretchEnds);
            rendered = row.changeFrames[i];
            t.queue ("change " + std::to_string (i), (int) i);
        }
        EXPECT_GT (t.muting.framesUntilChanges(), 0) << "a change is coming";
        t.renderInStretches (5 * kWait, row.block, stretchEnds);

        ASSERT_EQ (t.log.size(), row.changeFrames.size());
        for (const auto& [name, frame] : t.log)
        {
            // An action's logged frame must be both silent and the last frame of a stretch, so a
            // renderer that stops at framesUntilChanges meets the silence at a block edge.
            EXPECT_EQ (t.output[(size_t) frame], 0.0f) << name;
            EXPECT_NE (std::find (stretchEnds.begin(), stretchEnds.end(), frame), stretchEnds.end())
                << name << " ran at frame " << frame << ", inside a stretch";
        }
        EXPECT_EQ (t.muting.framesUntilChanges(), 0) << "nothing is coming any more";
    }
}

TEST (CMutingSystem, TwoChangesTwentyMillisecondsApartGiveOneCycleInCallOrder)
{
    Timeline t;
    t.render (10);    // sound has passed
    t.queue ("tremolo", 3);
    // 882 frames is 20 ms at 44100 Hz, well inside the first change's 2205-frame wait.
    t.render (882);   // 20 ms
    const int second = t.frame();
    t.queue ("phaser", 1);
    t.render (5 * kWait);

    ASSERT_EQ (t.log.size(), 2u);
    EXPECT_EQ (t.log[0].first, "tremolo");
    EXPECT_EQ (t.log[1].first, "phaser");
    EXPECT_EQ (t.log[0].second, t.log[1].second) << "both run at the same silence";

    // The fade-out starts 50 ms after the second change.
    EXPECT_EQ (t.output[(std::size_t) (second + kWait - 2)], 1.0f);
    EXPECT_LT (t.output[(std::size_t) (second + kWait - 1)], 1.0f);

    // Counting exact zeros over the whole run detects a second fade cycle; one cycle may leave one
    // or two silent frames.
    int silentFrames = 0;
    for (float sample : t.output)
        silentFrames += sample == 0.0f ? 1 : 0;
    EXPECT_GE (silentFrames, 1);
    EXPECT_LE (silentFrames, 2) << "one fade cycle only";
}

TEST (CMutingSystem, ChangeDuringTheFadeOutJoinsTheCycleUnderWay)
{
    Timeline t;
    t.render (10);    // sound has passed
    t.queue ("first", 0);
    // Rendering starts at frame 10, so the late change arrives about 1000 frames into the
    // fade-out.
    t.render (kWait + 1000);   // into the fade-out
    ASSERT_EQ (t.muting.state, CMutingSystem::kMuting);
    t.queue ("late", 2);
    t.render (6 * kWait);

    ASSERT_EQ (t.log.size(), 2u);
    EXPECT_EQ (t.log[0].first, "first");
    EXPECT_EQ (t.log[1].first, "late");
    // The late change is not held for a cycle of its own; it runs at the same silent frame as the
    // first.
    EXPECT_EQ (t.log[0].second, t.log[1].second);

    // The restarted countdown then finds nothing waiting and starts no second fade.
    for (std::size_t i = (std::size_t) t.log[0].second + kWait + 2; i < t.output.size(); ++i)
        ASSERT_EQ (t.output[i], 1.0f) << "frame " << i;
}

TEST (CMutingSystem, BurstOfChangesEndsInOneCycleRunningEveryChangeInCallOrder)
{
    // No catch-up is passed, so every one of the 500 changes has to be stored and run for applied
    // to match expected.
    CMutingSystem muting (kRate);
    std::vector<std::pair<int, int>> applied;
    std::vector<std::pair<int, int>> expected;

    // 500 changes 1 ms apart on two settings: never 50 ms of quiet until the burst ends.
    for (int i = 0; i < 500; ++i)
    {
        const int setting = i % 2;
        expected.emplace_back (setting, i);
        ASSERT_TRUE (muting.MuteQ ([&applied, setting, i] { applied.emplace_back (setting, i); }, setting));
        // 44 frames is about 1 ms, far below the 2205-frame wait, so the countdown is restarted
        // before it can expire.
        for (int f = 0; f < 44; ++f)
        {
            float left = 1.0f, right = 1.0f;
            muting.Process (left, right);
            ASSERT_EQ (left, 1.0f) << "no fade while the changes keep coming";
        }
    }

    int silentFrames = 0;
    // 4 × kWait frames covers the wait, the fade-out and the fade-in that follow the last change.
    for (int f = 0; f < 4 * kWait; ++f)
    {
        float left = 1.0f, right = 1.0f;
        muting.Process (left, right);
        silentFrames += left == 0.0f ? 1 : 0;
    }

    EXPECT_EQ (applied, expected) << "no change is lost, merged or reordered";
    EXPECT_LE (silentFrames, 2) << "one fade cycle";
    EXPECT_FALSE (muting.hasPendingActions());
}

TEST (CMutingSystem, AFullRingMarksTheSettingAndItsCatchUpRunsAfterTheStoredChanges)
{
    struct Row { bool withCatchUp; int extra; };
    // Rows: catch-up with one extra change, catch-up with 700 extra, and no catch-up with five
    // extra.
    for (const Row row : { Row { true, 1 }, Row { true, 700 }, Row { false, 5 } })
    {
        std::vector<std::pair<int, int>> applied;
        // Left empty in the row without catch-up; changes beyond capacity are then simply not run.
        CMutingSystem::CatchUp catchUp;
        if (row.withCatchUp)
            catchUp = [&applied] (int setting) { applied.emplace_back (setting, -1); };
        CMutingSystem muting (kRate, catchUp);

        // Filled without rendering: nothing drains the ring.
        for (int i = 0; i < CMutingSystem::kCapacity + row.extra; ++i)
        {
            const int setting = i % 3;
            // Changes beyond kCapacity are still accepted, but only their settings are marked.
            ASSERT_TRUE (muting.MuteQ ([&applied, setting, i] { applied.emplace_back (setting, i); }, setting));
        }

        for (int f = 0; f < 4 * kWait; ++f)
        {
            float left = 1.0f, right = 1.0f;
            muting.Process (left, right);
        }

        ASSERT_GE (applied.size(), (size_t) CMutingSystem::kCapacity);
        for (int i = 0; i < CMutingSystem::kCapacity; ++i)
            ASSERT_EQ (applied[(size_t) i], std::make_pair (i % 3, i)) << "the stored changes first, in call order";

        std::vector<std::pair<int, int>> caughtUp (applied.begin() + CMutingSystem::kCapacity, applied.end());
        std::vector<std::pair<int, int>> expected;
        if (row.withCatchUp)
            for (int setting = 0; setting < std::min (3, row.extra); ++setting)
                expected.emplace_back ((CMutingSystem::kCapacity + setting) % 3, -1);
        // Sorting expects the catch-up to run in ascending setting order.
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (caughtUp, expected) << "once per marked setting, extra " << row.extra;
        EXPECT_FALSE (muting.hasPendingActions());

        // The ring is usable again afterwards.
        applied.clear();
        // Setting 7 has to be below kMaxSettings for this to be accepted.
        ASSERT_TRUE (muting.MuteQ ([&applied] { applied.emplace_back (7, 7); }, 7));
        for (int f = 0; f < 4 * kWait; ++f)
        {
            float left = 1.0f, right = 1.0f;
            muting.Process (left, right);
        }
        EXPECT_EQ (applied, (std::vector<std::pair<int, int>> { { 7, 7 } }));
    }
}

TEST (CMutingSystem, RefusesEmptyActionsAndUnknownSettings)
{
    CMutingSystem muting (kRate);
    EXPECT_FALSE (muting.MuteQ (CMutingSystem::Action(), 0));
    // Valid settings run from 0 to kMaxSettings − 1, so both ends just outside are refused.
    EXPECT_FALSE (muting.MuteQ ([] {}, -1));
    EXPECT_FALSE (muting.MuteQ ([] {}, CMutingSystem::kMaxSettings));
    EXPECT_FALSE (muting.hasPendingActions());
    // A refused change must not start the countdown either.
    EXPECT_EQ (muting.countdown.load(), 0);
}

TEST (CMutingSystem, WaitingChangesStayUntilRenderingResumesAndAreDroppedOnDestruction)
{
    auto counter = std::make_shared<int> (0);
    {
        CMutingSystem muting (kRate);
        // The lambda holds a copy of counter, so use_count tells whether the stored action has
        // been destroyed.
        ASSERT_TRUE (muting.MuteQ ([counter] { ++*counter; }, 4));
        std::this_thread::sleep_for (std::chrono::milliseconds (120));
        EXPECT_TRUE (muting.hasPendingActions()) << "the wait counts rendered frames, not time";
        EXPECT_EQ (*counter, 0);
    }
    EXPECT_EQ (*counter, 0) << "a destroyed system runs nothing";
    EXPECT_EQ (counter.use_count(), 1) << "and releases what its changes held";
}

TEST (CMutingSystem, ChangesFromOtherThreadsArriveWhileTheAudioThreadRenders)
{
    // Each setting has its own slot, so the two producers never write the same atomics.
    std::atomic<int> lastApplied[2] { { -1 }, { -1 } };
    std::atomic<int> latestAsked[2] { { -1 }, { -1 } };
    std::atomic<int> runs { 0 };
    // A change that finds the ring full is applied by the catch-up from the latest state asked for.
    CMutingSystem muting (kRate, [&] (int setting) { lastApplied[setting] = latestAsked[setting].load(); });
    std::atomic<bool> stop { false };
    constexpr int kChanges = 3000;

    auto producer = [&] (int setting)
    {
        for (int i = 0; i < kChanges; ++i)
        {
            // Written before MuteQ, so a catch-up that runs after the ring fills still sees an
            // index at least as new as any change that was dropped.
            latestAsked[setting] = i;
            // The return value is ignored; a full ring still accepts the change and leaves it to
            // the catch-up.
            muting.MuteQ ([&, setting, i] { lastApplied[setting] = i; ++runs; }, setting);
            if (i % 16 == 0)
                std::this_thread::yield();
        }
    };

    std::thread first (producer, 0);
    std::thread second (producer, 1);

    std::thread audio ([&]
    {
        int quietFrames = 0;
        while (quietFrames < 5 * kWait)
        {
            float left = 1.0f, right = 1.0f;
            muting.Process (left, right);
            // Quiet frames are counted only after stop is set, and 5 × kWait of them outlasts the
            // final wait, fade-out and fade-in.
            quietFrames = stop ? quietFrames + 1 : 0;
        }
    });

    first.join();
    second.join();
    stop = true;
    audio.join();

    // The last value can arrive from the final stored action or from the catch-up, since both
    // write latestAsked's last index.
    EXPECT_EQ (lastApplied[0].load(), kChanges - 1);
    EXPECT_EQ (lastApplied[1].load(), kChanges - 1);
    // The catch-up does not count a run, so this checks that no stored action ran twice.
    EXPECT_LE (runs.load(), 2 * kChanges);
    EXPECT_FALSE (muting.hasPendingActions());
    EXPECT_EQ (muting.gain, 1.0f);
}
