#pragma once

#include <array>
#include <cstddef>

/** Three-byte note and pedal messages kept back, in the order they came, while the piano model they are to play
    is on its way. A fixed ring: pushing and popping neither allocate nor wait, so the render thread owns it.
    Used by one thread at a time.
*/
class HeldMidiQueue
{
public:
    /** Messages it holds: sixteen seconds of a MIDI cable at its full rate, far more than hands, feet and a
        host's automation send while the slowest model loads. */
    static constexpr std::size_t capacity = 16384;

    /** Keys a message can name. */
    static constexpr int numKeys = 128;

    /** One message: status, key or controller, velocity or value. Note-on 0x90, note-off 0x80, pedal 0xb0 64. */
    using Message = std::array<unsigned char, 3>;

    /** Adds a message at the end. A pedal message that repeats the state of the last pedal message waiting is
        not kept: it changes nothing. When the queue is full, what waits first shrinks to what it leaves held
        (see compact), so a key still held sounds on the model it waits for; nothing is refused.
    */
    void push (const Message& message) noexcept
    {
        if (isPedal (message))
        {
            const int state = message[2] >= 64 ? 1 : 0;
            if (pedalMessages > 0 && state == lastPedalState)
                return;
        }

        if (count == capacity)
            compact();

        append (message);
    }

    /** Takes the oldest message into message; false when there is none. */
    bool pop (Message& message) noexcept
    {
        if (count == 0)
            return false;
        message = messages[first];
        first = (first + 1) % capacity;
        --count;
        if (isPedal (message))
            --pedalMessages;
        return true;
    }

    /** The oldest message, without taking it; only when the queue is not empty. */
    const Message& front() const noexcept { return messages[first]; }

    /** Forgets every message. */
    void clear() noexcept
    {
        first = 0;
        count = 0;
        pedalMessages = 0;
    }

    /** Replaces what waits with what it leaves behind once played: a note-off for each key it lets go (with
        that key's last release velocity), the pedal's last state, and a note-on for each key it leaves held
        (with that key's last velocity), in that order. Keys struck and let go while waiting are not kept. At
        most 2 x numKeys + 1 messages remain.
    */
    void compact() noexcept
    {
        enum : unsigned char { untouched, lastUp, lastDown };
        std::array<unsigned char, numKeys> keyState {};
        std::array<unsigned char, numKeys> keyVelocity {};
        int pedalState = -1;

        Message message {};
        while (pop (message))
        {
            if (isPedal (message))
            {
                pedalState = message[2] >= 64 ? 1 : 0;
                continue;
            }
            const int key = message[1] & 0x7f;
            keyState[(std::size_t) key] = message[0] == 0x90 ? lastDown : lastUp;
            keyVelocity[(std::size_t) key] = message[2];
        }

        clear();
        for (int key = 0; key < numKeys; ++key)
            if (keyState[(std::size_t) key] == lastUp)
                append ({ 0x80, (unsigned char) key, keyVelocity[(std::size_t) key] });
        if (pedalState >= 0)
            append ({ 0xb0, 64, (unsigned char) (pedalState == 1 ? 127 : 0) });
        for (int key = 0; key < numKeys; ++key)
            if (keyState[(std::size_t) key] == lastDown)
                append ({ 0x90, (unsigned char) key, keyVelocity[(std::size_t) key] });
    }

    bool empty() const noexcept { return count == 0; }
    std::size_t size() const noexcept { return count; }

private:
    static bool isPedal (const Message& message) noexcept { return message[0] == 0xb0 && message[1] == 64; }

    void append (const Message& message) noexcept
    {
        messages[(first + count) % capacity] = message;
        ++count;
        if (isPedal (message))
        {
            ++pedalMessages;
            lastPedalState = message[2] >= 64 ? 1 : 0;
        }
    }

    std::array<Message, capacity> messages {};
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t pedalMessages = 0;   // pedal messages waiting
    int lastPedalState = 0;          // of the last pedal message pushed, while any waits
};
