#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace signal_or_end_detail {
template <typename... Args>
struct Pack {
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename Arg>
struct Pack<Arg> {
    using type = std::remove_cvref_t<Arg>;
};
template <typename Signal>
struct Arguments;
template <typename Class, typename... Args>
struct Arguments<void (Class::*)(Args...)> : Pack<Args...> {};
} // namespace signal_or_end_detail

// Awaits the next emission of a signal, or the end of its sender, or the time-out: the value is the
// signal's arguments, or nothing — always nothing once the sender is gone, even if it emitted first. QCoro's signal awaiter never resumes when the sender is deleted
// first (its queued resumption dies with the sender), so a coroutine waiting on an object that is
// torn down mid-way stays suspended for ever and its frame, with everything it holds, leaks.
//
// Resumption always comes on a later turn of the event loop, as QCoro's does, so a waiter never
// runs inside the emitter or inside the sender's destructor. A member coroutine of the sender that
// gets nothing must not touch its object any more: it may be gone.
template <typename Sender, typename Signal>
class SignalOrEnd {
public:
    using Value = typename signal_or_end_detail::Arguments<Signal>::type;

    SignalOrEnd(Sender *sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
        : m_sender(sender), m_signal(signal), m_timeout(timeout)
    {
    }
    // Movable until it is awaited (GCC moves an awaited temporary); nothing points at it before.
    SignalOrEnd(SignalOrEnd &&) = default;
    SignalOrEnd &operator=(SignalOrEnd &&) = delete;

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        // Connections and the queued resumption hang on this context, which lives exactly as
        // long as the awaiter: nothing reaches a waiter that has moved on. It lives in the waiter's
        // thread, so an emission from another thread is handled there too.
        m_context = std::make_unique<QObject>();
        QObject *context = m_context.get();
        // The first of emission, end and time-out settles the wait; the others find it settled.
        const auto settle = [this, context, waiter] {
            if (m_settled)
                return false;
            m_settled = true;
            QObject::disconnect(m_emitted);
            QObject::disconnect(m_ended);
            QMetaObject::invokeMethod(
                context,
                [this, waiter] {
                    // A sender that went in the meantime took its emission along: the waiter,
                    // perhaps a member of it, must see the end and not the value.
                    if (!m_sender)
                        m_value.reset();
                    waiter.resume();
                },
                Qt::QueuedConnection);
            return true;
        };
        m_emitted = QObject::connect(m_sender.data(), m_signal, context, [this, settle](auto &&...args) {
            if (settle())
                m_value.emplace(std::forward<decltype(args)>(args)...);
        });
        m_ended = QObject::connect(m_sender.data(), &QObject::destroyed, context, settle);
        if (m_timeout.count() >= 0) {
            auto *timer = new QTimer(context);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, context, settle);
            timer->start(m_timeout);
        }
    }

    std::optional<Value> await_resume() { return std::move(m_value); }

private:
    QPointer<Sender> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QObject> m_context;
    QMetaObject::Connection m_emitted;
    QMetaObject::Connection m_ended;
    bool m_settled = false;
    std::optional<Value> m_value;
};
// Spelled out for compilers without class template argument deduction for aggregates (clang 14).
template <typename Sender, typename Signal>
SignalOrEnd(Sender *, Signal) -> SignalOrEnd<Sender, Signal>;
template <typename Sender, typename Signal>
SignalOrEnd(Sender *, Signal, std::chrono::milliseconds) -> SignalOrEnd<Sender, Signal>;
