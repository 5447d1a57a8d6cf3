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
//
// When the credential store cannot be reached (no Secret Service on the machine), the tokens go to
// the `fallback` store instead, a file only the user can read, and `fellBack` is raised once; as
// soon as the credential store answers again (at the next start or the next save), they move
// into it and the file is removed.
class TokenStorage : public QObject {
    Q_OBJECT
public:
    static const QString accessTokenKey;
    static const QString refreshTokenKey;

    TokenStorage(std::unique_ptr<SecretStore> secrets, KeyValueStore &preferences,
                 std::unique_ptr<SecretStore> fallback = nullptr, QObject *parent = nullptr);
    ~TokenStorage() override;

    QCoro::Task<std::optional<QString>> getAccessToken();
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<bool> hasTokens();
    // The access token as last loaded or saved, without waiting; none before the first load has
    // finished. For callers that cannot wait, such as the realtime socket's address.
    std::optional<QString> cachedAccessToken() const { return m_loaded ? m_access : std::nullopt; }
    // Access first; throws SecretStoreError when neither the credential store nor the fallback
    // takes them.
    QCoro::Task<> saveTokens(QString access, QString refresh);
    // Forgets both in memory at once, then removes them from the credential store (access first)
    // and the fallback; throws SecretStoreError when that removal fails.
    QCoro::Task<> clearTokens();
    // Whether the tokens of this run are kept in the fallback store.
    bool usesFallback() const { return m_usingFallback; }

signals:
    // The credential store could not be used and the fallback took over (once per run).
    void fellBack(const QString &reason);

private:
    QCoro::Task<> ensureLoaded();
    QCoro::Task<bool> load();
    QCoro::Task<std::optional<QString>> loadKey(QString key);
    QCoro::Task<std::optional<QString>> fallbackCopy(QString key);
    QCoro::Task<> dropFallbackCopies();
    // None when both were written; else why the credential store refused.
    QCoro::Task<std::optional<QString>> writeToCredentialStore(QString access, QString refresh);
    void useFallback(const QString &reason);
    void removeFromPreferences(const QString &key);

    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<SecretStore> m_fallback;
    bool m_usingFallback = false;
    bool m_announcedFallback = false;
    KeyValueStore &m_preferences;
    QPointer<SharedFlight> m_loading;
    bool m_loaded = false;
    std::optional<QString> m_access;
    std::optional<QString> m_refresh;
};
