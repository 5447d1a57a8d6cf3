#pragma once

#include "core/storage/secret_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class KeyValueStore;
class SharedFlight;

// The signed-in user's two tokens, kept in the credential store. The first use loads both into
// memory (moving tokens left in the preference store by earlier versions into the credential
// store); afterwards reads answer from memory and writes go through to the credential store.
class TokenStorage : public QObject {
    Q_OBJECT
public:
    static const QString accessTokenKey;
    static const QString refreshTokenKey;

    TokenStorage(std::unique_ptr<SecretStore> secrets, KeyValueStore &preferences, QObject *parent = nullptr);
    ~TokenStorage() override;

    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<bool> hasTokens();
    // Access first; throws SecretStoreError when the credential store refuses a write.
    QCoro::Task<> saveTokens(QString access, QString refresh);
    // Forgets both in memory at once, then removes them from the credential store (access first);
    // throws SecretStoreError when that removal fails.
    QCoro::Task<> clearTokens();

private:
    QCoro::Task<> ensureLoaded();
    QCoro::Task<bool> load();
    QCoro::Task<std::optional<QString>> loadKey(QString key);
    void removeFromPreferences(const QString &key);

    std::unique_ptr<SecretStore> m_secrets;
    KeyValueStore &m_preferences;
    QPointer<SharedFlight> m_loading;
    bool m_loaded = false;
    std::optional<QString> m_access;
    std::optional<QString> m_refresh;
};
