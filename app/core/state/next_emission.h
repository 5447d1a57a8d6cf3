#pragma once

#include <QObject>
#include <coroutine>

// Awaits the next emission of a signal and resumes the waiter inside that emission. QCoro's own
// signal awaiter resumes on a later turn of the event loop, and never when the sender is deleted
// in between, which strands the waiter when an owner aborts its work while being torn down.
template <typename Sender, typename Signal>
struct NextEmission {
    Sender *sender;
    Signal signal;
    bool alreadyHappened = false;

    bool await_ready() const noexcept { return alreadyHappened; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QObject::connect(sender, signal, sender, [waiter](auto &&...) { waiter.resume(); },
                         Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14).
template <typename Sender, typename Signal>
NextEmission(Sender *, Signal, bool = false) -> NextEmission<Sender, Signal>;
