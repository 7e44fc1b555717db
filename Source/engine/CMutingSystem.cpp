#include "CMutingSystem.h"

#include <algorithm>

namespace
{
    constexpr float kFadeSeconds = 0.05f;
}

CMutingSystem::CMutingSystem (float sampleRate)
    : gainStep (1.0f / (kFadeSeconds * sampleRate)),
      countdownLength ((int) (kFadeSeconds * sampleRate))
{
}

CMutingSystem::~CMutingSystem()
{
    for (int i = 0; i < kMaxSettings; ++i)
    {
        delete pending[i].exchange (nullptr);
        delete spare[i].exchange (nullptr);
    }
}

bool CMutingSystem::MuteQ (Action action, int setting)
{
    if (! action || setting < 0 || setting >= kMaxSettings)
        return false;

    Node* node = spare[setting].exchange (nullptr, std::memory_order_acquire);
    if (node == nullptr)
        node = new Node();

    node->action = std::move (action);
    node->order = nextOrder.fetch_add (1, std::memory_order_relaxed);

    // The change is in place before the wait restarts, so a countdown never expires without it.
    if (Node* replaced = pending[setting].exchange (node, std::memory_order_acq_rel))
        recycle (setting, replaced);

    countdown.store (countdownLength, std::memory_order_release);
    return true;
}

void CMutingSystem::recycle (int setting, Node* node) noexcept
{
    node->action = nullptr;
    Node* expected = nullptr;
    if (! spare[setting].compare_exchange_strong (expected, node, std::memory_order_release))
        delete node;
}

bool CMutingSystem::hasPendingActions() const noexcept
{
    for (const auto& slot : pending)
        if (slot.load (std::memory_order_acquire) != nullptr)
            return true;
    return false;
}

void CMutingSystem::runPendingActions()
{
    Node* taken[kMaxSettings];
    int settingOf[kMaxSettings];
    int count = 0;

    for (int i = 0; i < kMaxSettings; ++i)
    {
        if (Node* node = pending[i].exchange (nullptr, std::memory_order_acq_rel))
        {
            taken[count] = node;
            settingOf[count] = i;
            ++count;
        }
    }

    // Run in the order the changes were asked for (insertion sort: a handful of entries).
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && taken[j]->order < taken[j - 1]->order; --j)
        {
            std::swap (taken[j], taken[j - 1]);
            std::swap (settingOf[j], settingOf[j - 1]);
        }

    for (int i = 0; i < count; ++i)
    {
        taken[i]->action();
        recycle (settingOf[i], taken[i]);
    }
}

void CMutingSystem::Process (float& left, float& right)
{
    if (state == kMuting)
    {
        if (gain > 0.0f)
        {
            gain = std::max (0.0f, gain - gainStep);
        }
        else
        {
            gain = 0.0f;
            runPendingActions();
            state = kOpen;
        }
    }
    else if (state == kOpen)
    {
        if (gain < 1.0f)
            gain = std::min (1.0f, gain + gainStep);
    }

    left *= gain;
    right *= gain;

    // A restart from MuteQ between the load and the exchange wins: the decrement is then dropped.
    int remaining = countdown.load (std::memory_order_acquire);
    if (remaining > 0 && countdown.compare_exchange_strong (remaining, remaining - 1, std::memory_order_acq_rel))
    {
        if (remaining - 1 == 1 && hasPendingActions())
            state = kMuting;
    }
}
