#include "core/storage/token_storage.h"

#include "core/platform/key_value_store.h"
#include "core/state/shared_flight.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

const QString TokenStorage::accessTokenKey = u"korva_access_token"_s;
const QString TokenStorage::refreshTokenKey = u"korva_refresh_token"_s;

TokenStorage::TokenStorage(std::unique_ptr<SecretStore> secrets, KeyValueStore &preferences, QObject *parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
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
    co_await m_secrets->write(accessTokenKey, access);
    m_access = access;
    co_await m_secrets->write(refreshTokenKey, refresh);
    m_refresh = refresh;
}

QCoro::Task<> TokenStorage::clearTokens()
{
    co_await ensureLoaded();
    // Signing out takes effect in this run even when the credential store does not answer.
    m_access.reset();
    m_refresh.reset();
    co_await m_secrets->remove(accessTokenKey);
    co_await m_secrets->remove(refreshTokenKey);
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
    try {
        m_access = co_await loadKey(accessTokenKey);
        m_refresh = co_await loadKey(refreshTokenKey);
        co_return true;
    } catch (const SecretStoreError &error) {
        // Without the credential store the user is signed out for now; the next use asks again.
        qWarning().noquote() << "[Tokens]" << error.what();
        m_access.reset();
        m_refresh.reset();
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> TokenStorage::loadKey(QString key)
{
    std::optional<QString> stored = co_await m_secrets->read(key);
    const std::optional<QString> legacy = m_preferences.getString(key);
    if (stored) {
        // A stale copy in the plain preference file is a secret lying in the open: drop it.
        if (legacy)
            removeFromPreferences(key);
        co_return stored;
    }
    if (!legacy)
        co_return std::nullopt;
    // An earlier version kept the tokens in the plain preference file: move them.
    try {
        co_await m_secrets->write(key, *legacy);
    } catch (const SecretStoreError &error) {
        // Keep the preference copy rather than lose the session; the move is tried again next start.
        qWarning().noquote() << "[Tokens] could not move a token into the credential store:" << error.what();
        co_return legacy;
    }
    removeFromPreferences(key);
    qInfo().noquote() << "[Tokens] moved" << key << "from the preferences to the credential store";
    co_return legacy;
}

void TokenStorage::removeFromPreferences(const QString &key)
{
    try {
        m_preferences.remove(key);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Tokens] could not remove" << key << "from the preferences:" << error.what();
    }
}
