#pragma once

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <memory>
#include <optional>

class KeyValueStore;
class PrefsController;
class ThemeModeNotifier;
class CompactGroupingNotifier;
class CloseToTrayNotifier;
class VoiceSoundsNotifier;
class NotificationSoundsNotifier;
class RememberPanelWidthsNotifier;
class SystemAppearance;
class Motion;
class AppTheme;
class AppTypography;
class AppRouter;
class PaneLayoutNotifier;
class RealtimeManager;
class DeploymentSettings;
class SecretStore;
class TokenStorage;
class SessionExpiredNotifier;
class ApiClient;
class UploadService;
class AuthNotifier;
class ServerSession;
class UnreadSource;
class MessagesGateway;
class MessagesFamily;
class MessagesNotifier;
struct User;
class ToastQueueNotifier;
class NotificationSoundService;
class SoundPlayer;
class NotificationCenter;
class NativeNotificationService;
class NotificationsNotifier;
class ServerStatusNotifier;
class SettingsModule;
class FriendsModule;
class CommandPaletteModule;
class UpdateModule;
class PresenceModule;
class GameRoomModule;
class DmsModule;
class ModerationModule;
class VoiceModule;
class GithubModule;
class AgentModule;

Q_MOC_INCLUDE("core/theme/theme_provider.h")
Q_MOC_INCLUDE("core/settings/appearance_prefs_provider.h")
Q_MOC_INCLUDE("core/settings/sound_prefs_provider.h")
Q_MOC_INCLUDE("core/settings/window_behavior_provider.h")
Q_MOC_INCLUDE("core/router/app_router.h")
Q_MOC_INCLUDE("core/layout/pane_layout_provider.h")
Q_MOC_INCLUDE("core/network/realtime_manager.h")
Q_MOC_INCLUDE("core/network/session_expiry.h")
Q_MOC_INCLUDE("features/auth/domain/auth_provider.h")
Q_MOC_INCLUDE("features/servers/domain/server_session.h")
Q_MOC_INCLUDE("features/servers/domain/unread_source.h")
Q_MOC_INCLUDE("features/messages/domain/messages_provider.h")
Q_MOC_INCLUDE("features/notifications/domain/toast_queue_notifier.h")
Q_MOC_INCLUDE("features/notifications/domain/notifications_notifier.h")
Q_MOC_INCLUDE("features/status/domain/server_status_provider.h")

// The one state container: it owns every long-lived holder of the client for the whole run. Holders
// are made on first use, so a screen that never shows never costs anything.
class AppContainer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ThemeModeNotifier *themeMode READ themeMode CONSTANT)
    Q_PROPERTY(CompactGroupingNotifier *compactGrouping READ compactGrouping CONSTANT)
    Q_PROPERTY(CloseToTrayNotifier *closeToTray READ closeToTray CONSTANT)
    Q_PROPERTY(VoiceSoundsNotifier *voiceSounds READ voiceSounds CONSTANT)
    Q_PROPERTY(NotificationSoundsNotifier *notificationSounds READ notificationSounds CONSTANT)
    Q_PROPERTY(RememberPanelWidthsNotifier *rememberPanelWidths READ rememberPanelWidths CONSTANT)
    Q_PROPERTY(AppRouter *router READ router CONSTANT)
    Q_PROPERTY(PaneLayoutNotifier *paneLayout READ paneLayout CONSTANT)
    Q_PROPERTY(RealtimeManager *realtimeManager READ realtimeManager CONSTANT)
    Q_PROPERTY(SessionExpiredNotifier *sessionExpired READ sessionExpired CONSTANT)
    Q_PROPERTY(ToastQueueNotifier *toastQueue READ toastQueue CONSTANT)
    Q_PROPERTY(NotificationsNotifier *notifications READ notifications CONSTANT)
    Q_PROPERTY(ServerStatusNotifier *serverStatus READ serverStatus CONSTANT)
    Q_PROPERTY(AuthNotifier *auth READ auth CONSTANT)
    Q_PROPERTY(ServerSession *serverSession READ serverSession CONSTANT)
    Q_PROPERTY(UnreadSource *unreadSource READ unreadSource CONSTANT)
    // The id of whoever is signed in; empty when nobody is.
    Q_PROPERTY(QString signedInUserId READ signedInUserId NOTIFY signedInUserChanged)

public:
    // The container becomes the process's instance until it is destroyed.
    explicit AppContainer(KeyValueStore &store, QObject *parent = nullptr);
    ~AppContainer() override;

    static AppContainer &instance();
    static bool exists();
    static AppContainer *create(QQmlEngine *, QJSEngine *);

    KeyValueStore &store() const { return m_store; }
    PrefsController &prefs();
    ThemeModeNotifier *themeMode();
    CompactGroupingNotifier *compactGrouping();
    CloseToTrayNotifier *closeToTray();
    VoiceSoundsNotifier *voiceSounds();
    NotificationSoundsNotifier *notificationSounds();
    RememberPanelWidthsNotifier *rememberPanelWidths();
    SystemAppearance &systemAppearance();
    Motion &motion();
    AppTheme &theme();
    AppTypography &typography();
    AppRouter *router();
    PaneLayoutNotifier *paneLayout();
    // Made on first use; it does not connect until the sign-in session asks it to.
    RealtimeManager *realtimeManager();
    const DeploymentSettings &deployment();
    // Replaces the platform credential store behind tokenStorage(), and the store that takes the
    // tokens when it is unavailable (by default a file in the configuration folder; none when
    // only `secrets` is given); only before its first use.
    void provideSecretStore(std::unique_ptr<SecretStore> secrets, std::unique_ptr<SecretStore> fallback = nullptr);
    TokenStorage &tokenStorage();
    SessionExpiredNotifier *sessionExpired();
    ApiClient &apiClient();
    UploadService &uploadService();
    // Replaces the deployment settings (the backend's address); only before their first use.
    void provideDeployment(const DeploymentSettings &settings);
    // The sign-in session. The first use starts restoring the session from the stored tokens and
    // ties the router's signed-in flag to it.
    AuthNotifier *auth();
    // Servers, channel trees, member lists, the channel cache and the selected server.
    ServerSession *serverSession();
    // The notification store's unread counts, as the panes read them.
    UnreadSource *unreadSource();
    // One message store per channel id (see MessagesFamily for who keeps a store alive).
    MessagesGateway &messagesGateway();
    // Replaces the backend behind the message stores; only before their first use.
    void provideMessagesGateway(std::unique_ptr<MessagesGateway> gateway);
    MessagesFamily &messagesFamily();
    MessagesNotifier *messages(const QString &channelId);
    Q_INVOKABLE MessagesNotifier *messagesFor(const QString &channelId);
    // The sign-in session tells who is signed in; a change drops every per-user store.
    void setSignedInUser(const std::optional<User> &user);
    const std::optional<User> &signedInUser() const;
    QString signedInUserId() const;
    // Replace the desktop's notification centre and the audio players; only before first use.
    void provideNotificationCenter(std::unique_ptr<NotificationCenter> center);
    void provideSoundPlayerFactory(std::function<std::unique_ptr<SoundPlayer>()> makePlayer);
    ToastQueueNotifier *toastQueue();
    NotificationSoundService &notificationSoundService();
    NativeNotificationService &nativeNotificationService();
    NotificationsNotifier *notifications();
    ServerStatusNotifier *serverStatus();
    // The settings screens' values and actions.
    SettingsModule *settings();
    // Friends, requests and blocked people of whoever is signed in.
    FriendsModule *friends();
    // The window-wide shortcuts and the command palette.
    CommandPaletteModule *commandPalette();
    // The in-app updater (appcast from the backend's host, key from the deployment settings).
    UpdateModule *updates();
    // Live presence of other people, and what the person menu and profile card read.
    PresenceModule *presence();
    // Direct conversations of whoever is signed in.
    DmsModule *dms();
    // Roles, moderation and webhooks of the servers.
    ModerationModule *moderation();
    // The voice session, the audio choices and who is in each voice channel.
    VoiceModule *voice();
    // GitHub connection, repository bindings and pull requests.
    GithubModule *github();
    // The development agent's cards and session calls.
    AgentModule *agent();
    // The game rooms: rosters, player details, live game activity, Steam linking.
    GameRoomModule *gameRoom();

signals:
    void signedInUserChanged();

private:
    template <typename T, typename... Args>
    T &lazy(std::unique_ptr<T> &slot, Args &&...args);

    KeyValueStore &m_store;
    std::unique_ptr<PrefsController> m_prefs;
    std::unique_ptr<ThemeModeNotifier> m_themeMode;
    std::unique_ptr<CompactGroupingNotifier> m_compactGrouping;
    std::unique_ptr<CloseToTrayNotifier> m_closeToTray;
    std::unique_ptr<VoiceSoundsNotifier> m_voiceSounds;
    std::unique_ptr<NotificationSoundsNotifier> m_notificationSounds;
    std::unique_ptr<RememberPanelWidthsNotifier> m_rememberPanelWidths;
    std::unique_ptr<SystemAppearance> m_systemAppearance;
    std::unique_ptr<Motion> m_motion;
    std::unique_ptr<AppTheme> m_theme;
    std::unique_ptr<AppTypography> m_typography;
    std::unique_ptr<AppRouter> m_router;
    std::unique_ptr<PaneLayoutNotifier> m_paneLayout;
    std::unique_ptr<RealtimeManager> m_realtimeManager;
    std::unique_ptr<DeploymentSettings> m_deployment;
    std::unique_ptr<SecretStore> m_secretStore;
    std::unique_ptr<SecretStore> m_secretFallback;
    std::unique_ptr<TokenStorage> m_tokenStorage;
    std::unique_ptr<SessionExpiredNotifier> m_sessionExpired;
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<UploadService> m_uploadService;
    std::unique_ptr<AuthNotifier> m_auth;
    std::unique_ptr<ServerSession> m_serverSession;
    std::unique_ptr<UnreadSource> m_unreadSource;
    std::unique_ptr<MessagesGateway> m_messagesGateway;
    std::unique_ptr<MessagesFamily> m_messagesFamily;
    std::unique_ptr<std::optional<User>> m_signedInUser;
    std::unique_ptr<NotificationCenter> m_notificationCenter;
    std::function<std::unique_ptr<SoundPlayer>()> m_makeSoundPlayer;
    std::unique_ptr<ToastQueueNotifier> m_toastQueue;
    std::unique_ptr<NotificationSoundService> m_notificationSoundService;
    std::unique_ptr<NativeNotificationService> m_nativeNotificationService;
    std::unique_ptr<NotificationsNotifier> m_notifications;
    std::unique_ptr<ServerStatusNotifier> m_serverStatus;
    std::unique_ptr<SettingsModule> m_settings;
    std::unique_ptr<FriendsModule> m_friends;
    std::unique_ptr<CommandPaletteModule> m_commandPalette;
    std::unique_ptr<UpdateModule> m_updates;
    std::unique_ptr<PresenceModule> m_presence;
    std::unique_ptr<DmsModule> m_dms;
    std::unique_ptr<ModerationModule> m_moderation;
    std::unique_ptr<VoiceModule> m_voice;
    std::unique_ptr<GithubModule> m_github;
    std::unique_ptr<AgentModule> m_agent;
    std::unique_ptr<GameRoomModule> m_gameRoom;
};
