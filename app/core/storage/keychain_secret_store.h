#pragma once

#include "core/storage/secret_store.h"

// The platform credential store through QtKeychain: the Secret Service on Linux, the Keychain on
// macOS, the Credential Manager on Windows. Entries are filed under one service name.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Ostrel"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
