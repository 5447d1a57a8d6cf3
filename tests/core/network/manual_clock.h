#pragma once

#include "core/platform/clock.h"

#include <QList>
#include <algorithm>
#include <memory>
#include <vector>

// A clock that only moves when the test says so. Due callbacks run inside `advance`, in order of
// their due time, so minutes of back-off can be stepped through without waiting.
class ManualClock final : public Clock {
public:
    static constexpr qint64 kEpochMs = 1'700'000'000'000;

    qint64 nowMs() const override { return kEpochMs + m_elapsed; }

    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, bool repeating,
                                            std::function<void()> callback) override
    {
        auto entry = std::make_shared<Entry>(
            Entry{m_elapsed + delay.count(), delay.count(), repeating, std::move(callback), m_nextSeq++});
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = m_elapsed + by.count();
        while (true) {
            std::erase_if(m_entries, [](const auto &e) { return e->cancelled; });
            auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
                return a->due != b->due ? a->due < b->due : a->seq < b->seq;
            });
            if (next == m_entries.end() || (*next)->due > target)
                break;
            const std::shared_ptr<Entry> entry = *next;
            m_elapsed = entry->due;
            if (entry->repeating)
                entry->due += entry->interval;
            else
                entry->cancelled = true;
            const auto callback = entry->callback; // the callback may cancel its own entry
            callback();
        }
        m_elapsed = target;
    }

    // The time still to wait, in ms, of every live one-shot call.
    QList<qint64> pendingOneShots() const
    {
        QList<qint64> waits;
        for (const auto &e : m_entries)
            if (!e->cancelled && !e->repeating)
                waits << e->due - m_elapsed;
        return waits;
    }
    int liveRepeating() const
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(),
                                 [](const auto &e) { return !e->cancelled && e->repeating; }));
    }

private:
    struct Entry {
        qint64 due;
        qint64 interval;
        bool repeating;
        std::function<void()> callback;
        quint64 seq;
        bool cancelled = false;
    };
    struct Handle final : ScheduledCall {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
    qint64 m_elapsed = 0;
    quint64 m_nextSeq = 0;
};
