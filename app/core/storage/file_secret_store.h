#pragma once

#include "core/storage/secret_store.h"

#include <QJsonObject>

// Secrets in a JSON file that only the user can read (mode 0600 from the moment it exists), for
// machines without a reachable credential store: a headless box, a minimal desktop. Worse than the
// keychain (anyone who can act as the user reads it), far better than not being able to sign in.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString path);

    // "session-tokens.json" in the application's configuration folder, beside the preferences.
    static QString defaultPath();
    QString path() const { return m_path; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QJsonObject load() const;
    void save(const QJsonObject &entries) const;

    QString m_path;
};
