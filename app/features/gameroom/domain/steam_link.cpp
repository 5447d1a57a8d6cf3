/*
 * Runs the linking of a Steam account: it checks pasted profile text locally, talks to the backend
 * and keeps the state that the dialog shows. Sign-in fetches a link, opens it in the browser and
 * then polls the status on a timer until the account is connected or the ticks run out. Linking
 * and unlinking send one request and then reload the status, so loadStatus() is where a server
 * answer changes the connected state and profile fields. The tasks are coroutines that share these
 * members and guard against the flow being destroyed while they wait.
 */
#include "features/gameroom/domain/steam_link.h"

#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/state/app_container.h"
#include "features/gameroom/domain/gameroom_module.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

bool isSteamId64(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{17}$"_s);
    if (!digits.match(text).hasMatch())
        return false;
    // Seventeen digits always fit in 64 bits, so this conversion cannot overflow.
    const quint64 value = text.toULongLong();
    // The universe, type and instance of an individual public account, with a non-zero account number.
    return (value >> 32) == 0x01100001ULL && (value & 0xFFFFFFFFULL) != 0;
}

// Narrows the input step by step: size and printable ASCII first, then a bare id, then a community
// URL. Each failed step gives none.
std::optional<SteamProfileRef> parseSteamProfile(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || text.size() > 300)
        return std::nullopt;
    for (const QChar ch : text)
        if (ch.isSpace() || ch.unicode() < 0x21 || ch.unicode() > 0x7E)
            return std::nullopt;
    if (isSteamId64(text))
        return SteamProfileRef{SteamProfileRef::Kind::steamId64, text};
    static const QRegularExpression allDigits(u"^[0-9]+$"_s);
    // Digits that are no valid id must stop here, or the next step would treat them as a host
    // name.
    if (allDigits.match(text).hasMatch())
        return std::nullopt;
    // Lets people paste a link without its scheme: steamcommunity.com/id/some_name is parsed as if
    // it began with https.
    const QUrl url(text.contains(u"://"_s) ? text : u"https://"_s + text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A user part could make a link look as if it led to another host, so links with one are
    // refused, as are explicit ports.
    if ((scheme != u"http"_s && scheme != u"https"_s) || !url.userInfo().isEmpty() || url.port() != -1)
        return std::nullopt;
    const QString host = url.host().toLower();
    // Whole-host comparison, not a suffix or substring test, so a longer name that merely contains
    // this one does not match.
    if (host != u"steamcommunity.com"_s && host != u"www.steamcommunity.com"_s)
        return std::nullopt;
    // Segments after the second are ignored, so /id/some_name/games still yields some_name. The
    // first is compared without regard to case, while the value keeps its own.
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return std::nullopt;
    const QString kind = segments[0].toLower();
    if (kind == u"profiles"_s && isSteamId64(segments[1]))
        return SteamProfileRef{SteamProfileRef::Kind::steamId64, segments[1]};
    static const QRegularExpression vanity(u"^[A-Za-z0-9_-]{2,32}$"_s);
    if (kind == u"id"_s && vanity.match(segments[1]).hasMatch())
        return SteamProfileRef{SteamProfileRef::Kind::vanity, segments[1]};
    return std::nullopt;
}

namespace {

QString stringOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

SteamLinkFlow::SteamLinkFlow(QObject *parent)
    : SteamLinkFlow(AppContainer::exists() ? AppContainer::instance().gameRoom() : nullptr, parent)
{
}

SteamLinkFlow::SteamLinkFlow(GameRoomModule *module, QObject *parent)
    : QObject(parent)
    , m_module(module)
{
    // The interval is read once, at construction; without a module it falls back to 3000 ms.
    // setPollInterval() can change it later.
    m_poll.setInterval(m_module ? m_module->steamPollIntervalMs() : 3000);
    connect(&m_poll, &QTimer::timeout, this, &SteamLinkFlow::_tick);
}

QString SteamLinkFlow::linkedAs() const
{
    if (!m_personaName.isEmpty())
        return u"Linked as "_s + m_personaName;
    if (!m_steamId64.isEmpty())
        return u"Linked as "_s + m_steamId64;
    return u"Linked as your account"_s;
}

void SteamLinkFlow::start() { loadStatus(false); }
void SteamLinkFlow::signIn() { signInTask(); }
void SteamLinkFlow::retry() { retryTask(); }
void SteamLinkFlow::unlink() { unlinkTask(); }

bool SteamLinkFlow::linkProfile(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // The parse result only decides whether to go on; what linkTask() sends is the trimmed text
    // itself. Blank input returned true above, with no error and no request.
    if (!parseSteamProfile(trimmed)) {
        m_error = u"That is not a Steam profile link or a 17-digit SteamID64."_s;
        emit changed();
        return false;
    }
    linkTask(trimmed);
    return true;
}

void SteamLinkFlow::copySignInLink()
{
    if (m_signInUrl.isEmpty() || !m_module)
        return;
    m_module->copyText(m_signInUrl);
    emit signInLinkCopied();
}

void SteamLinkFlow::openProfile()
{
    if (m_module && !m_profileUrl.isEmpty())
        m_module->openExternal(m_profileUrl);
}

void SteamLinkFlow::stop() { _stopPolling(); }

void SteamLinkFlow::preview(const QVariantMap &state)
{
    // A running timer would otherwise start a status check that overwrites the previewed values.
    _stopPolling();
    m_loading = state.value(u"loading"_s, false).toBool();
    m_busy = state.value(u"busy"_s, false).toBool();
    m_connected = state.value(u"connected"_s, false).toBool();
    m_waiting = state.value(u"waiting"_s, false).toBool();
    m_browserFailed = state.value(u"browserFailed"_s, false).toBool();
    m_timedOut = state.value(u"timedOut"_s, false).toBool();
    m_pollError = state.value(u"pollError"_s).toString();
    m_signInUrl = state.value(u"signInUrl"_s).toString();
    m_personaName = state.value(u"personaName"_s).toString();
    m_steamId64 = state.value(u"steamId64"_s).toString();
    m_avatarUrl = state.value(u"avatarUrl"_s).toString();
    m_profileUrl = state.value(u"profileUrl"_s).toString();
    m_error = state.value(u"error"_s).toString();
    emit changed();
}

// The background flag separates timer checks from those the user waits for. Background checks
// leave the loading flag unraised and report into m_pollError, while foreground ones raise it and
// report into m_error. Request failures are handled inside, so tasks awaiting this one go on
// normally after a failed check.
QCoro::Task<> SteamLinkFlow::loadStatus(bool background)
{
    QPointer<SteamLinkFlow> self(this);
    if (!m_module)
        co_return;
    if (!background) {
        m_loading = true;
        emit changed();
    }
    try {
        const ApiResponse response = co_await m_module->api().get(u"/steam/status"_s);
        if (!self)
            co_return;
        const QJsonObject status = response.data.toObject();
        m_connected = status.value(u"connected"_s).toBool(false) && status.value(u"connected"_s).isBool();
        // Fields that are absent or not strings become empty, so a status without a profile also
        // wipes the previous account's name and links.
        m_personaName = stringOf(status, u"persona_name"_s);
        m_steamId64 = stringOf(status, u"steam_id64"_s);
        m_avatarUrl = stringOf(status, u"avatar_url"_s);
        m_profileUrl = stringOf(status, u"profile_url"_s);
        m_loading = false;
        if (background)
            m_pollError.clear();
        // Also clears a timeout: a check sent before the last tick may still come back connected.
        if (m_connected) {
            _stopPolling();
            m_waiting = false;
            m_timedOut = false;
            m_browserFailed = false;
        }
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        if (background) {
            // The first failure's message stays during repeated failures, until a successful
            // background check clears it.
            if (m_pollError.isEmpty())
                m_pollError = friendlyApiError(std::current_exception(), u"Could not check the link status."_s);
        } else {
            m_error = friendlyApiError(std::current_exception(), u"Could not reach the server."_s);
        }
    }
    emit changed();
}

QCoro::Task<> SteamLinkFlow::signInTask()
{
    QPointer<SteamLinkFlow> self(this);
    if (!m_module)
        co_return;
    m_error.clear();
    m_browserFailed = false;
    m_timedOut = false;
    m_pollError.clear();
    emit changed();
    try {
        const ApiResponse response = co_await m_module->api().get(u"/steam/auth-url"_s);
        if (!self)
            co_return;
        const QString url = stringOf(response.data.toObject(), u"url"_s);
        if (url.isEmpty()) {
            m_error = u"The server did not return a sign-in link."_s;
            emit changed();
            co_return;
        }
        // Stored before the browser is opened, so copySignInLink() has a link to offer if opening
        // fails.
        m_signInUrl = url;
        if (!m_module || !m_module->openExternal(url))
            m_browserFailed = true;
        // Polling starts even when the browser did not open, since the user can still finish
        // sign-in through the copied link.
        _startPolling();
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyApiError(std::current_exception(), u"Could not start Steam sign-in."_s);
    }
    emit changed();
}

QCoro::Task<> SteamLinkFlow::retryTask()
{
    QPointer<SteamLinkFlow> self(this);
    // The account may have been linked in the meantime, so the status is read first and sign-in
    // starts only if it is still unconnected. An error left by that read is cleared when
    // signInTask() begins.
    co_await loadStatus(false);
    if (self && !m_connected)
        co_await signInTask();
}

// Takes the text by value because the coroutine outlives the caller's string.
QCoro::Task<> SteamLinkFlow::linkTask(QString text)
{
    QPointer<SteamLinkFlow> self(this);
    if (!m_module)
        co_return;
    m_busy = true;
    m_error.clear();
    emit changed();
    try {
        const QJsonObject body{{u"profile"_s, text}};
        co_await m_module->api().post(u"/steam/link"_s, body);
        if (!self)
            co_return;
        // The link reply itself is not read; the status reload brings in the new profile. The busy
        // flag stays set until that reload is done.
        co_await loadStatus(false);
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyApiError(std::current_exception(), u"Could not link that profile. Please try again."_s);
    }
    m_busy = false;
    emit changed();
}

QCoro::Task<> SteamLinkFlow::unlinkTask()
{
    QPointer<SteamLinkFlow> self(this);
    if (!m_module)
        co_return;
    m_busy = true;
    emit changed();
    try {
        co_await m_module->api().deleteResource(u"/steam/disconnect"_s);
        if (!self)
            co_return;
        // Connected state and profile fields change through this reload, not through the delete
        // call, so a failed delete leaves them as they were.
        co_await loadStatus(false);
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyApiError(std::current_exception(), u"Could not disconnect."_s);
    }
    m_busy = false;
    emit changed();
}

void SteamLinkFlow::_startPolling()
{
    m_poll.stop();
    // A new sign-in gets the full number of ticks, however many an earlier one used up.
    m_ticks = 0;
    m_waiting = true;
    m_timedOut = false;
    m_poll.start();
    emit changed();
}

// Stops the timer alone; m_waiting and m_ticks keep their values.
void SteamLinkFlow::_stopPolling() { m_poll.stop(); }

void SteamLinkFlow::_tick()
{
    ++m_ticks;
    // The tick that reaches the limit ends the wait without a request. With 60 ticks at 3000 ms
    // that happens 180 seconds after polling started, following 59 checks.
    if (m_ticks >= kMaxTicks) {
        m_poll.stop();
        m_waiting = false;
        m_timedOut = true;
        emit changed();
        return;
    }
    emit changed();
    loadStatus(true);
}
