#pragma once

#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>
#include <stdexcept>

// The operating system's credential store, reduced to what the client needs: texts under keys.
// Every operation is asynchronous because the real stores answer over IPC.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when the key is not stored; throws SecretStoreError when the store cannot answer.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that is not stored succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The message never holds a secret, only what the store said went wrong.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps secrets in memory, answering on a later turn of the event loop as a real store would.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Makes every following operation fail, as a locked or absent keyring would.
    void setFailing(bool failing) { m_failing = failing; }
    const QHash<QString, QString> &contents() const { return m_values; }

private:
    QCoro::Task<> answerLater() const;
    QHash<QString, QString> m_values;
    bool m_failing = false;
};
