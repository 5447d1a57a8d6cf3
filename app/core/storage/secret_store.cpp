/*
 * Each operation first awaits answerLater(), which yields to the event loop and then throws while
 * failing is set, so a refused write or remove leaves the values untouched.
 */
#include "core/storage/secret_store.h"

#include <QCoro/QCoroTimer>
#include <chrono>

using namespace std::chrono_literals;

QCoro::Task<> MemorySecretStore::answerLater() const
{
    co_await QCoro::sleepFor(0ms);
    // Checked after the wait, so a setFailing() made while an operation is pending counts for it.
    if (m_failing)
        throw SecretStoreError("the credential store is unavailable");
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    co_await answerLater();
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    co_await answerLater();
    m_values.insert(key, value);
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    co_await answerLater();
    m_values.remove(key);
}
