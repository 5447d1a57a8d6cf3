#include "core/storage/token_storage.h"

#include "core/platform/key_value_store.h"
#include "core/state/shared_flight.h"
#include "core/storage/file_secret_store.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

const QString TokenStorage::accessTokenKey = u"korva_access_token"_s;
const QString TokenStorage::refreshTokenKey = u"korva_refresh_token"_s;

TokenStorage::TokenStorage(std::unique_ptr<SecretStore> secrets, KeyValueStore &preferences,
                           std::unique_ptr<SecretStore> fallback, QObject *parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
    , m_fallback(std::move(fallback))
    , m_preferences(preferences)
{
}

TokenStorage::~TokenStorage() = default;

QCoro::Task<std::optional<QString>> TokenStorage::getAccessToken()
{
    co_await ensureLoaded();
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the member.
    co_return std::optional<QString>(m_access);
}

QCoro::Task<std::optional<QString>> TokenStorage::getRefreshToken()
{
    co_await ensureLoaded();
    co_return std::optional<QString>(m_refresh);
}

QCoro::Task<bool> TokenStorage::hasTokens()
{
    co_await ensureLoaded();
    co_return m_access.has_value();
}

QCoro::Task<> TokenStorage::saveTokens(QString access, QString refresh)
{
    co_await ensureLoaded();
    if (!m_fallback) {
        co_await m_secrets->write(accessTokenKey, access);
        m_access = access;
        co_await m_secrets->write(refreshTokenKey, refresh);
        m_refresh = refresh;
        co_return;
    }
    // The credential store first, also while the fallback is in use: it may be back.
    const std::optional<QString> refused = co_await writeToCredentialStore(access, refresh);
    if (!refused) {
        m_access = access;
        m_refresh = refresh;
        if (std::exchange(m_usingFallback, false))
            qInfo().noquote() << "[Tokens] the credential store answers again; the tokens moved into it";
        co_await dropFallbackCopies();
        co_return;
    }
    // The backend has issued these tokens: losing them to a store that failed would sign the user
    // out (or never in). The fallback keeps them; a failure there too goes to the caller.
    co_await m_fallback->write(accessTokenKey, access);
    co_await m_fallback->write(refreshTokenKey, refresh);
    m_access = access;
    m_refresh = refresh;
    useFallback(*refused);
}

QCoro::Task<std::optional<QString>> TokenStorage::writeToCredentialStore(QString access, QString refresh)
{
    std::optional<QString> refused;
    try {
        co_await m_secrets->write(accessTokenKey, access);
        co_await m_secrets->write(refreshTokenKey, refresh);
        co_return std::nullopt;
    } catch (const SecretStoreError &error) {
        refused = QString::fromUtf8(error.what());
    }
    // Half a pair would be read back at the next start: take back what went in, if anything did.
    try {
        co_await m_secrets->remove(accessTokenKey);
        co_await m_secrets->remove(refreshTokenKey);
    } catch (const SecretStoreError &) {
    }
    co_return refused;
}

QCoro::Task<> TokenStorage::dropFallbackCopies()
{
    if (!m_fallback)
        co_return;
    try {
        co_await m_fallback->remove(accessTokenKey);
        co_await m_fallback->remove(refreshTokenKey);
    } catch (const SecretStoreError &error) {
        qWarning().noquote() << "[Tokens] could not remove the token file:" << error.what();
    }
}

void TokenStorage::useFallback(const QString &reason)
{
    const bool announce = !m_usingFallback;
    m_usingFallback = true;
    if (!m_announcedFallback) {
        m_announcedFallback = true;
        const auto *file = dynamic_cast<const FileSecretStore *>(m_fallback.get());
        qWarning().noquote() << u"[Tokens] the credential store is unavailable (%1);"_s.arg(reason)
                                    << "the session is kept in" << (file ? file->path() : u"the fallback store"_s)
                                    << "(readable only by you) until it answers again";
    }
    // Only a session that newly went to the file is announced; renewals of one already there are not.
    if (announce)
        emit fellBack(reason);
}

QCoro::Task<> TokenStorage::clearTokens()
{
    co_await ensureLoaded();
    // Signing out takes effect in this run even when the credential store does not answer.
    m_access.reset();
    m_refresh.reset();
    std::optional<SecretStoreError> refused;
    try {
        co_await m_secrets->remove(accessTokenKey);
        co_await m_secrets->remove(refreshTokenKey);
    } catch (const SecretStoreError &error) {
        refused = error;
    }
    if (m_fallback) {
        co_await m_fallback->remove(accessTokenKey);
        co_await m_fallback->remove(refreshTokenKey);
    }
    // With the fallback in use the credential store was expected to fail; the file is what counted.
    if (refused && !m_usingFallback)
        throw *refused;
}

// Every operation waits for the one load, so a migration can never overwrite tokens saved after it.
QCoro::Task<> TokenStorage::ensureLoaded()
{
    if (m_loaded)
        co_return;
    if (!m_loading) {
        auto *flight = new SharedFlight(this);
        m_loading = flight;
        QCoro::connect(load(), this, [this, flight](bool ok) {
            m_loaded = ok;
            m_loading = nullptr;
            flight->finish(ok);
            flight->deleteLater();
        });
    }
    QPointer<SharedFlight> flight = m_loading;
    if (flight)
        co_await flight->wait();
}

QCoro::Task<bool> TokenStorage::load()
{
    QString unavailable;
    try {
        m_access = co_await loadKey(accessTokenKey);
        m_refresh = co_await loadKey(refreshTokenKey);
        co_return true;
    } catch (const SecretStoreError &error) {
        unavailable = QString::fromUtf8(error.what());
    }
    m_access.reset();
    m_refresh.reset();
    if (!m_fallback) {
        // Without the credential store the user is signed out for now; the next use asks again.
        qWarning().noquote() << "[Tokens]" << unavailable;
        co_return false;
    }
    std::optional<QString> access;
    std::optional<QString> refresh;
    try {
        access = co_await m_fallback->read(accessTokenKey);
        refresh = co_await m_fallback->read(refreshTokenKey);
    } catch (const SecretStoreError &error) {
        qWarning().noquote() << "[Tokens]" << unavailable << "and" << error.what();
        co_return false;
    }
    m_access = access;
    m_refresh = refresh;
    if (m_access) {
        // A session kept in the file by an earlier run: it stays there, said once in the log.
        m_usingFallback = true;
        useFallback(unavailable);
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> TokenStorage::fallbackCopy(QString key)
{
    if (!m_fallback)
        co_return std::nullopt;
    try {
        std::optional<QString> copy = co_await m_fallback->read(key);
        co_return copy;
    } catch (const SecretStoreError &error) {
        qWarning().noquote() << "[Tokens] the token file cannot be read:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> TokenStorage::loadKey(QString key)
{
    std::optional<QString> stored = co_await m_secrets->read(key);
    // The token file holds tokens only while the credential store refused them (a save that
    // reaches the credential store empties the file), so a copy there is newer than any other.
    const std::optional<QString> inFile = co_await fallbackCopy(key);
    const std::optional<QString> legacy = m_preferences.getString(key);
    if (stored && !inFile) {
        // A stale copy in the plain preference file is a secret lying in the open: drop it.
        if (legacy)
            removeFromPreferences(key);
        co_return stored;
    }
    // Else an earlier version may have left it in the plain preference file.
    const std::optional<QString> found = inFile ? inFile : legacy;
    if (!found)
        co_return std::nullopt;
    bool moved = false;
    try {
        co_await m_secrets->write(key, *found);
        moved = true;
    } catch (const SecretStoreError &error) {
        // Keep the copy where it is rather than lose the session; the move is tried again later.
        qWarning().noquote() << "[Tokens] could not move a token into the credential store:" << error.what();
    }
    if (!moved) {
        if (inFile)
            m_usingFallback = true;
        co_return found;
    }
    if (legacy)
        removeFromPreferences(key);
    if (inFile) {
        try {
            co_await m_fallback->remove(key);
        } catch (const SecretStoreError &error) {
            qWarning().noquote() << "[Tokens] could not remove the token file:" << error.what();
        }
    }
    qInfo().noquote() << "[Tokens] moved" << key << "from the" << (inFile ? "token file" : "preferences")
                      << "to the credential store";
    co_return found;
}

void TokenStorage::removeFromPreferences(const QString &key)
{
    try {
        m_preferences.remove(key);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Tokens] could not remove" << key << "from the preferences:" << error.what();
    }
}
