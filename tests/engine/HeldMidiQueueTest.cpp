// The queue of notes and pedal moves that wait for a model: it keeps their order, keeps no pedal message that
// changes nothing, and when flooded past its room keeps what the flood leaves held, so a key still down sounds on
// the model it waits for.

#include "HeldMidiQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Message = HeldMidiQueue::Message;

Message on (int key, int velocity = 100) { return { 0x90, (unsigned char) key, (unsigned char) velocity }; }
Message off (int key, int velocity = 0) { return { 0x80, (unsigned char) key, (unsigned char) velocity }; }
Message pedal (bool down) { return { 0xb0, 64, (unsigned char) (down ? 127 : 0) }; }

std::vector<Message> drain (HeldMidiQueue& queue)
{
    std::vector<Message> messages;
    Message message {};
    while (queue.pop (message))
        messages.push_back (message);
    return messages;
}

std::string describe (const std::vector<Message>& messages)
{
    std::string text;
    for (const auto& m : messages)
        text += (m[0] == 0x90 ? "on " : m[0] == 0x80 ? "off " : "pedal ") + std::to_string (m[m[0] == 0xb0 ? 2 : 1]) + "; ";
    return text;
}

/** The keys held, with their velocities, and the pedal, once messages have been played from the start. */
std::string describeEnd (const std::vector<Message>& messages)
{
    int velocity[HeldMidiQueue::numKeys] {};
    bool held[HeldMidiQueue::numKeys] {};
    bool pedalDown = false;
    for (const auto& m : messages)
    {
        if (m[0] == 0xb0)
            pedalDown = m[2] >= 64;
        else
        {
            held[m[1]] = m[0] == 0x90;
            velocity[m[1]] = m[2];
        }
    }
    std::string text = pedalDown ? "pedal down; " : "pedal up; ";
    for (int key = 0; key < HeldMidiQueue::numKeys; ++key)
        if (held[key])
            text += std::to_string (key) + " held at " + std::to_string (velocity[key]) + "; ";
    return text;
}

struct PushCase
{
    const char* name;
    std::vector<Message> pushed;
    std::vector<Message> kept;
};
} // namespace

TEST (HeldMidiQueue, KeepsTheOrderAndNoPedalMessageThatChangesNothing)
{
    const PushCase cases[] = {
        { "notes and pedal in order", { on (60), pedal (true), off (60), on (64), pedal (false) },
          { on (60), pedal (true), off (60), on (64), pedal (false) } },
        { "a held pedal sending its state again", { pedal (true), on (60), pedal (true), pedal (true), off (60), pedal (true) },
          { pedal (true), on (60), off (60) } },
        { "a pedal going up and down is kept whole", { pedal (true), pedal (false), pedal (true), pedal (false) },
          { pedal (true), pedal (false), pedal (true), pedal (false) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeldMidiQueue queue;
        for (const auto& m : c.pushed)
            queue.push (m);
        EXPECT_EQ (describe (drain (queue)), describe (c.kept));
    }

    // Played and empty, the queue has no pedal state of its own: the next pedal message waits, whatever it says.
    HeldMidiQueue queue;
    queue.push (pedal (true));
    drain (queue);
    queue.push (pedal (true));
    EXPECT_EQ (describe (drain (queue)), describe ({ pedal (true) }));
}

TEST (HeldMidiQueue, AFloodPastItsRoomKeepsTheKeysStillHeldAndThePedalsLastState)
{
    for (const bool firstKeyLetGo : { false, true })
    {
        SCOPED_TRACE (firstKeyLetGo ? "the first key let go late in the flood" : "the first key held through the flood");
        HeldMidiQueue queue;
        std::vector<Message> sent;
        const auto send = [&] (const Message& m) {
            queue.push (m);
            sent.push_back (m);
        };

        // A key struck first and held; then more than the queue holds of other keys struck and let go, with the
        // pedal pressed and lifted among them; the queue fills and shrinks at least once on the way.
        send (on (60, 90));
        bool compacted = false;
        for (int key = 21; sent.size() < HeldMidiQueue::capacity + 3000; key = key == 108 ? 21 : key + 1)
        {
            if (key == 60)
                continue;
            const size_t before = queue.size();
            send (on (key, 40));
            send (off (key, 30 + key % 7));
            if (sent.size() % 101 < 2)
                send (pedal ((sent.size() / 101) % 2 == 0));
            compacted = compacted || queue.size() < before;
        }
        EXPECT_TRUE (compacted);
        if (firstKeyLetGo)
            send (off (60, 55));
        send (on (72, 70));
        send (pedal (false));

        // Played from the start, what is kept leaves the keys, their velocities and the pedal as everything sent
        // would: a key still held sounds, with the velocity it was struck with.
        const auto kept = drain (queue);
        EXPECT_EQ (describeEnd (kept), describeEnd (sent));
        EXPECT_NE (describeEnd (kept).find ("72 held at 70"), std::string::npos);
        EXPECT_EQ (describeEnd (kept).find ("60 held") != std::string::npos, ! firstKeyLetGo);
    }
}
