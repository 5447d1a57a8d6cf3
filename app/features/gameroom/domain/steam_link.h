#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <optional>

class GameRoomModule;

// What a pasted Steam profile names, read from the text alone (nothing is fetched): a SteamID64 or
// a community vanity name. None for anything else, so arbitrary addresses never reach the server.
struct SteamProfileRef {
    enum class Kind { steamId64, vanity };
    Kind kind;
    QString value;
    bool operator==(const SteamProfileRef &) const = default;
};
std::optional<SteamProfileRef> parseSteamProfile(const QString &text);
// Seventeen digits that name an individual account.
bool isSteamId64(const QString &text);

// The Steam link dialog's state: the link status, the browser sign-in with its 3-second poll, and
// the paste-a-link form. The dialog draws these properties and calls the actions.
class SteamLinkFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool browserFailed READ browserFailed NOTIFY changed)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY changed)
    Q_PROPERTY(QString pollError READ pollError NOTIFY changed)
    Q_PROPERTY(QString signInUrl READ signInUrl NOTIFY changed)
    Q_PROPERTY(QString personaName READ personaName NOTIFY changed)
    Q_PROPERTY(QString steamId64 READ steamId64 NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString profileUrl READ profileUrl NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int ticks READ ticks NOTIFY changed)
    // "Linked as …" of the connected view.
    Q_PROPERTY(QString linkedAs READ linkedAs NOTIFY changed)

public:
    explicit SteamLinkFlow(QObject *parent = nullptr);
    explicit SteamLinkFlow(GameRoomModule *module, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool connected() const { return m_connected; }
    bool waiting() const { return m_waiting; }
    bool browserFailed() const { return m_browserFailed; }
    bool timedOut() const { return m_timedOut; }
    QString pollError() const { return m_pollError; }
    QString signInUrl() const { return m_signInUrl; }
    QString personaName() const { return m_personaName; }
    QString steamId64() const { return m_steamId64; }
    QString avatarUrl() const { return m_avatarUrl; }
    QString profileUrl() const { return m_profileUrl; }
    QString error() const { return m_error; }
    int ticks() const { return m_ticks; }
    QString linkedAs() const;
    bool polling() const { return m_poll.isActive(); }

    // The most checks of one sign-in, and the time between them.
    static constexpr int kMaxTicks = 60;
    void setPollInterval(int ms) { m_poll.setInterval(ms); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void retry();
    // False when the text is not a Steam profile link or SteamID64 (nothing is sent then).
    Q_INVOKABLE bool linkProfile(const QString &text);
    Q_INVOKABLE void unlink();
    Q_INVOKABLE void copySignInLink();
    Q_INVOKABLE void openProfile();
    // The dialog closed: no check runs after this.
    Q_INVOKABLE void stop();

    // Sets a state as it would be reached, for previews of the dialog.
    Q_INVOKABLE void preview(const QVariantMap &state);

    QCoro::Task<> loadStatus(bool background);
    QCoro::Task<> signInTask();
    QCoro::Task<> retryTask();
    QCoro::Task<> linkTask(QString text);
    QCoro::Task<> unlinkTask();

signals:
    void changed();
    // The copied sign-in link, for the dialog's toast.
    void signInLinkCopied();

private:
    void _startPolling();
    void _stopPolling();
    void _tick();

    QPointer<GameRoomModule> m_module;
    bool m_loading = true;
    bool m_busy = false;
    bool m_connected = false;
    bool m_waiting = false;
    bool m_browserFailed = false;
    bool m_timedOut = false;
    QString m_pollError;
    QString m_signInUrl;
    QString m_personaName;
    QString m_steamId64;
    QString m_avatarUrl;
    QString m_profileUrl;
    QString m_error;
    int m_ticks = 0;
    QTimer m_poll;
};
