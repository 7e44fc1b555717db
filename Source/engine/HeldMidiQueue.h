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
    /** Messages it holds at most: far more than hands and feet play while a model loads. */
    static constexpr std::size_t capacity = 1024;

    /** One message: status, key or controller, velocity or value. */
    using Message = std::array<unsigned char, 3>;

    /** Adds a message at the end; false (nothing kept) when the queue is full. */
    bool push (const Message& message) noexcept
    {
        if (count == capacity)
            return false;
        messages[(first + count) % capacity] = message;
        ++count;
        return true;
    }

    /** Takes the oldest message into message; false when there is none. */
    bool pop (Message& message) noexcept
    {
        if (count == 0)
            return false;
        message = messages[first];
        first = (first + 1) % capacity;
        --count;
        return true;
    }

    /** Forgets every message. */
    void clear() noexcept
    {
        first = 0;
        count = 0;
    }

    bool empty() const noexcept { return count == 0; }
    std::size_t size() const noexcept { return count; }

private:
    std::array<Message, capacity> messages {};
    std::size_t first = 0;
    std::size_t count = 0;
};
