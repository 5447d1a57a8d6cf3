/*
 * Builds the application's long-lived state objects on demand, keeps one of each, and wires them
 * together. An accessor creates its object on the first call and returns the same one afterwards;
 * it fetches what the object needs through other accessors, so dependencies are built first. The
 * provide functions put replacements in place and have to run before the first use of what they
 * replace. Sign-in changes enter through auth(), pass through setSignedInUser and go out as
 * signedInUserChanged to the per-user modules built so far.
 */
#include "core/state/app_container.h"
#include "features/dms/domain/dms_module.h"
#include "features/friends/domain/friends_module.h"
#include "features/voice/domain/voice_module.h"
#include "features/voice/media/media_engine_loader.h"
#include "features/command_palette/domain/command_palette_module.h"
#include "core/update/update_module.h"
#include "features/members/domain/members_notifier.h"
#include "features/channels/domain/channel_cache.h"
#include "features/moderation/domain/moderation_module.h"
#include "features/github/domain/github_module.h"
#include "features/agent/domain/agent_module.h"
#include "features/gameroom/domain/gameroom_module.h"
#include "features/presence/domain/presence_module.h"

#include "core/layout/pane_layout_provider.h"
#include "core/deployment_settings.h"
#include "core/network/api_client.h"
#include "core/network/session_expiry.h"
#include "core/network/upload_service.h"
#include "core/platform/key_value_store.h"
#include "core/router/app_router.h"
#include "core/network/realtime_manager.h"
#include "core/network/socket_address.h"
#include "core/platform/network_reachability.h"
#include "core/platform/system_appearance.h"
#include "core/settings/appearance_prefs_provider.h"
#include "core/settings/prefs_controller.h"
#include "core/settings/sound_prefs_provider.h"
#include "core/settings/window_behavior_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/theme/theme_provider.h"
#include "core/theme/tokens.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/keychain_secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_provider.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "features/notifications/domain/notifications_unread_source.h"
#include "features/messages/domain/messages_gateway.h"
#include "features/messages/domain/messages_provider.h"
#include "features/messages/domain/markdown_document.h"
#include "core/platform/native_notification_service.h"
#include "core/platform/notification_sound_service.h"
#include "features/notifications/domain/notifications_notifier.h"
#include "features/notifications/domain/toast_queue_notifier.h"
#include "features/status/domain/server_status_provider.h"
#include "features/settings/domain/settings_model.h"
#include "features/settings/domain/settings_module.h"

#include "shared/widgets/app_toast.h"

#include "deployment_defaults.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {
// The container that instance(), exists() and create() answer with. Not owned here: the
// constructor sets it and the destructor clears it.
AppContainer *g_instance = nullptr;
}

AppContainer::AppContainer(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // The container constructed last becomes the current one. Nothing else is built here, so the
    // provide functions can still run after construction.
    g_instance = this;
}

// Resets objects explicitly, users before what they were given, instead of leaving it all to the
// declaration order of the members. A slot that was never filled is null and its reset does
// nothing. Members not named here, such as the preferences, the router and the socket, are
// destroyed after this body, in reverse order of declaration. A new module belongs above
// everything it is handed on construction.
AppContainer::~AppContainer()
{
    // Holders that watch others go first.
    m_voice.reset();
    m_agent.reset();
    m_github.reset();
    m_gameRoom.reset();
    m_updates.reset();
    m_commandPalette.reset();
    m_presence.reset();
    m_dms.reset();
    m_moderation.reset();
    m_friends.reset();
    m_unreadSource.reset();
    m_auth.reset();
    m_serverSession.reset();
    m_settings.reset();
    // The message stores were built on the gateway, so they go before it.
    m_messagesFamily.reset();
    m_messagesGateway.reset();
    m_serverStatus.reset();
    m_notifications.reset();
    m_nativeNotificationService.reset();
    m_notificationSoundService.reset();
    m_toastQueue.reset();
    m_uploadService.reset();
    m_apiClient.reset();
    m_tokenStorage.reset();
    // The building order reversed: typography was given the theme, and the theme was given motion.
    m_typography.reset();
    m_theme.reset();
    m_motion.reset();
    // A container constructed later may have taken over the pointer; ending the earlier one must
    // not clear it.
    if (g_instance == this)
        g_instance = nullptr;
}

// Requires a living container. Q_ASSERT_X is compiled out of builds without debug checks, so a
// caller that cannot be sure asks exists() first.
AppContainer &AppContainer::instance()
{
    Q_ASSERT_X(g_instance, "AppContainer", "no state container exists");
    return *g_instance;
}

bool AppContainer::exists()
{
    return g_instance != nullptr;
}

AppContainer *AppContainer::create(QQmlEngine *, QJSEngine *)
{
    // Hands QML an object that C++ owns. Without this mark the engine could take the singleton for
    // its own and delete it.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

// Fills the slot on the first call only. The arguments are evaluated on every call, though, even
// when the slot is already full: motion() calls prefs() each time. They should therefore stay
// cheap and must not lead back to the accessor being called.
template <typename T, typename... Args>
T &AppContainer::lazy(std::unique_ptr<T> &slot, Args &&...args)
{
    if (!slot)
        slot = std::make_unique<T>(std::forward<Args>(args)...);
    return *slot;
}

PrefsController &AppContainer::prefs() { return lazy(m_prefs, m_store); }
ThemeModeNotifier *AppContainer::themeMode() { return &lazy(m_themeMode, m_store); }
CompactGroupingNotifier *AppContainer::compactGrouping() { return &lazy(m_compactGrouping, m_store); }
CloseToTrayNotifier *AppContainer::closeToTray() { return &lazy(m_closeToTray, m_store); }
VoiceSoundsNotifier *AppContainer::voiceSounds() { return &lazy(m_voiceSounds, m_store); }
NotificationSoundsNotifier *AppContainer::notificationSounds() { return &lazy(m_notificationSounds, m_store); }
RememberPanelWidthsNotifier *AppContainer::rememberPanelWidths() { return &lazy(m_rememberPanelWidths, m_store); }
SystemAppearance &AppContainer::systemAppearance() { return lazy(m_systemAppearance); }
Motion &AppContainer::motion() { return lazy(m_motion, prefs()); }
AppTheme &AppContainer::theme()
{
    // Returning early keeps the contrast setup below to the first call; a second pass would add
    // another watcher.
    if (m_theme)
        return *m_theme;
    AppTheme &theme = lazy(m_theme, *themeMode(), systemAppearance(), motion());
    PrefsController &p = prefs();
    // The watch reports only later changes, so the current value has to be applied by hand first.
    theme.setIncreasedContrast(p.get(GeneralPrefs::increaseContrast).toBool(), false);
    p.watch(GeneralPrefs::increaseContrast, &theme, [&theme](const QVariant &on) { theme.setIncreasedContrast(on.toBool()); });
    return theme;
}
AppTypography &AppContainer::typography() { return lazy(m_typography, theme()); }
AppRouter *AppContainer::router() { return &lazy(m_router); }
PaneLayoutNotifier *AppContainer::paneLayout() { return &lazy(m_paneLayout, m_store); }

// Builds the socket manager once, with its address, a way to read the token and a way to renew it.
// It calls apiClient(), which itself never asks for the socket, so the two accessors cannot call
// each other in a circle.
RealtimeManager *AppContainer::realtimeManager()
{
    // The socket cannot wait for the credential store; the sign-in session has loaded the tokens
    // before it asks the socket to connect, so the remembered token is the current one (renewals
    // included). Without one, connect() stays disconnected as it does for a signed-out user.
    RealtimeManager::TokenProvider accessToken = [this] {
        // Read anew on each call of the provider, so a renewed token is picked up without
        // rebuilding the manager. No remembered token becomes an empty string.
        return tokenStorage().cachedAccessToken().value_or(QString());
    };
    if (!m_realtimeManager) {
        // The slot is known to be empty here, so lazy always builds. The surrounding check is what
        // limits setTokenRenewer to the first call.
        lazy(m_realtimeManager, websocketBaseFor(deployment().backendUrl().toString()), std::move(accessToken),
             Clock::system(), std::make_unique<SystemNetworkReachability>());
        // A refused connect renews through the REST client's one renewal, shared with its calls.
        ApiClient *api = &apiClient();
        m_realtimeManager->setTokenRenewer([api](QString refusedToken) { return api->renewAccess(std::move(refusedToken)); });
    }
    return m_realtimeManager.get();
}

// Loads the settings on first use, unless provideDeployment has already filled the slot.
const DeploymentSettings &AppContainer::deployment()
{
    if (!m_deployment)
        m_deployment = std::make_unique<DeploymentSettings>(DeploymentSettings::load());
    return *m_deployment;
}

// Replaces the keychain and the file fallback. Must run before the first tokenStorage() call,
// which moves both stores out of these slots for good.
void AppContainer::provideSecretStore(std::unique_ptr<SecretStore> secrets, std::unique_ptr<SecretStore> fallback)
{
    Q_ASSERT_X(!m_tokenStorage, "AppContainer", "the token storage is already in use");
    m_secretStore = std::move(secrets);
    m_secretFallback = std::move(fallback);
}

TokenStorage &AppContainer::tokenStorage()
{
    if (!m_tokenStorage) {
        std::unique_ptr<SecretStore> fallback;
        // The fallback is chosen before the main store is moved out, because the move leaves
        // m_secretStore null and this test would then pick the file. A provided store brings its
        // own fallback, which may be null; the file is used only together with the keychain.
        if (m_secretStore)
            fallback = std::move(m_secretFallback);
        else
            fallback = std::make_unique<FileSecretStore>(FileSecretStore::defaultPath());
        std::unique_ptr<SecretStore> secrets = m_secretStore ? std::move(m_secretStore)
                                                             : std::make_unique<KeychainSecretStore>();
        m_tokenStorage = std::make_unique<TokenStorage>(std::move(secrets), m_store, std::move(fallback));
        // Said once, when a session first goes to the file: the user should know where it is.
        QObject::connect(m_tokenStorage.get(), &TokenStorage::fellBack, this, [] {
            showApplicationToast(u"The system keychain is unavailable — your sign-in is kept in a file only you can read."_s,
                                 ToastKind::Info);
        });
    }
    return *m_tokenStorage;
}

SessionExpiredNotifier *AppContainer::sessionExpired() { return &lazy(m_sessionExpired); }

// Builds the REST client once, on the configured address and the shared token storage. When the
// client reports an expired session, the callback raises the one SessionExpiredNotifier that
// auth() is also given.
ApiClient &AppContainer::apiClient()
{
    if (!m_apiClient) {
        ApiClient::Options options;
        options.baseUrl = deployment().restBaseUrl();
        SessionExpiredNotifier *expired = sessionExpired();
        m_apiClient = std::make_unique<ApiClient>(options, tokenStorage(), [expired] { expired->raise(); });
    }
    return *m_apiClient;
}

UploadService &AppContainer::uploadService() { return lazy(m_uploadService, apiClient()); }

// Must run before either network client exists, as both are given their address when they are
// built.
void AppContainer::provideDeployment(const DeploymentSettings &settings)
{
    Q_ASSERT_X(!m_apiClient && !m_realtimeManager, "AppContainer", "the backend address is already in use");
    m_deployment = std::make_unique<DeploymentSettings>(settings);
}

// Builds the sign-in session and connects the rest of the application to its state. The slot is
// filled before anything is connected or started, so a call to auth() made from a handler finds
// this same object.
AuthNotifier *AppContainer::auth()
{
    if (!m_auth) {
        m_auth = std::make_unique<AuthNotifier>(apiClient(), tokenStorage(), *realtimeManager(), *sessionExpired());
        AuthNotifier *auth = m_auth.get();
        // The router's handler reads isLoggedIn() when the queued call is delivered, not when the
        // signal is sent, so it applies the state that holds by then.
        AppRouter *appRouter = router();
        // Queued: the screen that caused the change hears the new state before the router replaces it.
        QObject::connect(auth, &AuthNotifier::stateChanged, appRouter,
                         [auth, appRouter] { appRouter->setLoggedIn(auth->isLoggedIn()); }, Qt::QueuedConnection);
        // The per-user stores follow whoever the session says is signed in.
        QObject::connect(auth, &AuthNotifier::stateChanged, this, [this, auth] { setSignedInUser(auth->currentUser()); });
        // The notification store listens as the signed-in user and knows their own status.
        QObject::connect(auth, &AuthNotifier::stateChanged, this, [this, auth] {
            // Direct connections run in the order they were made, so setSignedInUser has already
            // stored the user when this runs. Signing out sends an empty id and leaves the own
            // status untouched. The first state change also builds the notification store if
            // nothing has yet.
            const auto user = auth->currentUser();
            NotificationsNotifier *store = notifications();
            store->setUserId(user ? user->id : QString());
            if (user)
                store->setOwnStatus(user->status);
        });
        // Started last, so that a state change during start already reaches all three handlers.
        auth->start();
    }
    return m_auth.get();
}

UnreadSource *AppContainer::unreadSource()
{
    if (!m_unreadSource)
        m_unreadSource = std::make_unique<NotificationsUnreadSource>(*notifications());
    return m_unreadSource.get();
}

// Builds the server session once and ties it to the router, the sign-in session and the
// notification store. The hooks call auth() only when they run.
ServerSession *AppContainer::serverSession()
{
    if (!m_serverSession) {
        lazy(m_serverSession, apiClient(), realtimeManager());
        m_serverSession->attachRouter(router());
        // The sign-in session is asked only when the user picks a status, so making the server
        // session never starts a restore.
        m_serverSession->setOwnStatusHooks({[this](UserStatus status) { auth()->setStatusLocally(status); },
                                            [this] { return auth()->refreshUser(); }});
        // Server activity is watched on every server the user belongs to.
        ServersNotifier *servers = m_serverSession->servers();
        QObject::connect(servers, &ServersNotifier::changed, this, [this, servers] {
            // The complete list of ids is sent on each change, so a server the user has left drops
            // out without separate handling.
            QStringList ids;
            for (const Server &server : servers->servers())
                ids << server.id;
            notifications()->setServerIds(ids);
        });
    }
    return m_serverSession.get();
}

// Makes the live gateway over REST and socket unless provideMessagesGateway has filled the slot.
MessagesGateway &AppContainer::messagesGateway()
{
    if (!m_messagesGateway)
        m_messagesGateway = std::make_unique<LiveMessagesGateway>(apiClient(), *realtimeManager());
    return *m_messagesGateway;
}

// Assigning here destroys a gateway already in the slot, so it has to happen before the message
// stores are built on it.
void AppContainer::provideMessagesGateway(std::unique_ptr<MessagesGateway> gateway)
{
    Q_ASSERT_X(!m_messagesFamily, "AppContainer", "the message stores are already in use");
    m_messagesGateway = std::move(gateway);
}

MessagesFamily &AppContainer::messagesFamily()
{
    if (!m_messagesFamily) {
        // The user is passed as a function and not as a value: the stores outlive a sign-in and
        // must see whoever is signed in when they ask.
        m_messagesFamily = std::make_unique<MessagesFamily>(messagesGateway(), [this] { return signedInUser(); });
        // A system message is announced as a toast, in words: the toast cannot draw Markdown.
        QObject::connect(m_messagesFamily.get(), &MessagesFamily::systemNotice, this,
                         [this](const QString &, const QString &content) {
                             notifications()->showToast(markdownPlainText(content));
                         });
    }
    return *m_messagesFamily;
}

MessagesNotifier *AppContainer::messages(const QString &channelId) { return messagesFamily().get(channelId); }
MessagesNotifier *AppContainer::messagesFor(const QString &channelId) { return messages(channelId); }

// Two states mean nobody: a null pointer before the first setSignedInUser, and an empty optional
// after a sign-out. The returned reference lasts only until the next setSignedInUser, which
// replaces the object behind it, so copy what is needed for longer.
const std::optional<User> &AppContainer::signedInUser() const
{
    static const std::optional<User> nobody;
    return m_signedInUser ? *m_signedInUser : nobody;
}

QString AppContainer::signedInUserId() const
{
    return signedInUser() ? signedInUser()->id : QString();
}

// Stores the user on every call but clears per-user state only when the identity changes. From
// nobody to A, from A to B and from A to nobody count as changes; A again with a new status does
// not, yet the fresh copy is still kept.
void AppContainer::setSignedInUser(const std::optional<User> &user)
{
    // Worked out before the assignment below, which overwrites the old user it compares with.
    const bool changed = signedInUser() ? (!user || user->id != signedInUser()->id) : user.has_value();
    // Stored before the resets and the signal, because listeners read signedInUserId() while they
    // handle it.
    m_signedInUser = std::make_unique<std::optional<User>>(user);
    // Stores that were never built hold nothing of the former user, so they are skipped and not
    // created just to be cleared.
    if (changed && m_messagesFamily)
        m_messagesFamily->clear();
    if (changed && m_serverSession)
        m_serverSession->reset(user.has_value());
    if (changed)
        emit signedInUserChanged();
}

namespace {
// GCC 12 cannot keep string literals in a coroutine frame, so paths are made outside it.
QCoro::Task<QJsonValue> fetchData(ApiClient *api, QString path, QVariantMap query)
{
    // Path and query are parameters by value so that they live in the coroutine frame; references
    // to a caller's temporaries could dangle once the coroutine suspends.
    const ApiResponse response = co_await api->get(std::move(path), std::move(query));
    co_return response.data;
}

// A plain function, not a coroutine: the ids are joined before it returns, so taking them by
// reference is enough. Ids a and b are sent as "a,b".
QCoro::Task<QJsonValue> fetchUnreadCounts(ApiClient *api, const QStringList &channelIds)
{
    return fetchData(api, u"/channels/unread"_s, {{u"channel_ids"_s, channelIds.join(u',')}});
}

// Awaits the channel tree and flattens its categories into a count per channel id. Channels
// without unread messages are included with 0, and should an id occur twice, the later one wins.
QCoro::Task<QHash<QString, int>> unreadCountsOf(QCoro::Task<QJsonValue> channelTree)
{
    const QJsonValue tree = co_await std::move(channelTree);
    QHash<QString, int> counts;
    for (const ChannelCategory &category : ChannelsNotifier::decodeTree(tree))
        for (const Channel &channel : category.channels)
            counts.insert(channel.id, channel.unreadCount);
    co_return counts;
}

QCoro::Task<QHash<QString, int>> fetchServerUnread(ApiClient *api, const QString &serverId)
{
    return unreadCountsOf(fetchData(api, u"/servers/%1/channels"_s.arg(serverId), {}));
}

QCoro::Task<QJsonValue> fetchServerStatus(ApiClient *api)
{
    return fetchData(api, u"/status"_s, {});
}
} // namespace

// Must run before nativeNotificationService() is first called, since that call moves the center
// into the service.
void AppContainer::provideNotificationCenter(std::unique_ptr<NotificationCenter> center)
{
    Q_ASSERT_X(!m_nativeNotificationService, "AppContainer", "native notifications are already in use");
    m_notificationCenter = std::move(center);
}

// Must run before the sound service is built, which is given the factory at that moment.
void AppContainer::provideSoundPlayerFactory(std::function<std::unique_ptr<SoundPlayer>()> makePlayer)
{
    Q_ASSERT_X(!m_notificationSoundService, "AppContainer", "sounds are already in use");
    m_makeSoundPlayer = std::move(makePlayer);
}

ToastQueueNotifier *AppContainer::toastQueue() { return &lazy(m_toastQueue); }

NotificationSoundService &AppContainer::notificationSoundService()
{
    return lazy(m_notificationSoundService, m_store, m_makeSoundPlayer);
}

NativeNotificationService &AppContainer::nativeNotificationService()
{
    if (!m_nativeNotificationService) {
        // A provided center is moved out and used up; otherwise the freedesktop one is made.
        // init() runs once, as part of the first call.
        std::unique_ptr<NotificationCenter> center = m_notificationCenter
            ? std::move(m_notificationCenter)
            : std::make_unique<FreedesktopNotificationCenter>();
        m_nativeNotificationService = std::make_unique<NativeNotificationService>(std::move(center));
        m_nativeNotificationService->init();
    }
    return *m_nativeNotificationService;
}

// Builds the notification store from the shared services. It does not ask for the sign-in session:
// auth() pushes the user id and status in, and serverSession() the server ids, so neither is
// started from here.
NotificationsNotifier *AppContainer::notifications()
{
    if (!m_notifications) {
        ApiClient *api = &apiClient();
        NotificationsNotifier::Services services{
            *realtimeManager(), prefs(), *toastQueue(), notificationSoundService(), nativeNotificationService(),
            [api](QStringList ids) { return fetchUnreadCounts(api, ids); },
            [api](QString serverId) { return fetchServerUnread(api, serverId); }};
        m_notifications = std::make_unique<NotificationsNotifier>(std::move(services));
        // Messages show their author's name and picture as they were when loaded; a profile change
        // reaches the stores through here, as they listen only to their channels.
        QObject::connect(m_notifications.get(), &NotificationsNotifier::profileEvent, this,
                         [this](const QString &event, const QJsonObject &payload) {
                             // Without message stores there are no loaded messages to correct, so
                             // none are built for this event.
                             if (!m_messagesFamily)
                                 return;
                             // An event that yields no author profile is ignored.
                             if (const std::optional<AuthorProfile> profile = authorProfileFromEvent(event, payload))
                                 m_messagesFamily->applyAuthorProfile(*profile);
                         });
    }
    return m_notifications.get();
}

ServerStatusNotifier *AppContainer::serverStatus()
{
    if (!m_serverStatus) {
        ApiClient *api = &apiClient();
        m_serverStatus = std::make_unique<ServerStatusNotifier>([api] { return fetchServerStatus(api); });
    }
    return m_serverStatus.get();
}

SettingsModule *AppContainer::settings()
{
    if (!m_settings)
        m_settings = std::make_unique<SettingsModule>(*this);
    return m_settings.get();
}

// The connection is made only when the module is built. A sign-in change before that is missed
// without harm, as a module that does not exist holds nothing to reset. The other per-user modules
// below follow the same pattern.
FriendsModule *AppContainer::friends()
{
    if (!m_friends) {
        m_friends = std::make_unique<FriendsModule>(apiClient(), notifications());
        QObject::connect(this, &AppContainer::signedInUserChanged, m_friends.get(), &FriendsModule::reset);
    }
    return m_friends.get();
}

// Builds the palette from functions that call the accessors only when they run, so that of the
// sources it searches none is created here; only the router is fetched at once.
CommandPaletteModule *AppContainer::commandPalette()
{
    if (m_commandPalette)
        return m_commandPalette.get();
    PaletteContext ctx;
    ctx.router = router();
    ctx.toggleSidebar = [this] { paneLayout()->toggleSidebar(); };
    ctx.toggleMembers = [this] { paneLayout()->toggleMembers(); };
    ctx.openSettings = [this] { ::openSettings(*router()); };
    ctx.servers = [this]() -> std::optional<QList<Server>> {
        const ServersNotifier *servers = serverSession()->servers();
        // No value means the list is not loaded, which differs from a loaded but empty list. The
        // categories below keep the same distinction.
        if (servers->status() != LoadStatus::data)
            return std::nullopt;
        return servers->servers();
    };
    ctx.selectedServerId = [this] { return serverSession()->selectedServerId(); };
    ctx.selectServer = [this](const QString &id) { serverSession()->setSelectedServerId(id); };
    ctx.categories = [this](const QString &serverId) -> std::optional<QList<ChannelCategory>> {
        const ChannelsNotifier *channels = serverSession()->channels(serverId);
        if (channels->status() != LoadStatus::data)
            return std::nullopt;
        return channels->categories();
    };
    ctx.cachedChannels = [this] { return serverSession()->channelCache()->channels().values(); };
    // Collects friends first, then the members of the selected server, leaving out the signed-in
    // user. It must not run before m_commandPalette is filled, because the refresh connections use
    // that pointer as their receiver.
    ctx.people = [this] {
        QList<PaletteItem> people;
        const QString self = signedInUserId();
        // Lists still loading arrive later: the open palette then searches again.
        const auto refreshOnChange = [this](const auto *source) {
            // This runs again for each search, and UniqueConnection keeps the repeats from piling
            // up. It works only with a member function as the slot; Qt cannot compare lambdas.
            QObject::connect(source, &std::remove_pointer_t<decltype(source)>::changed, m_commandPalette.get(),
                             &CommandPaletteModule::refreshResults, Qt::UniqueConnection);
        };
        FriendsNotifier *friendList = friends()->friendsProvider();
        refreshOnChange(friendList);
        for (const FriendInfo &f : friendList->friends()) {
            if (f.userId != self)
                people.append({PaletteItemKind::person, f.name(), std::nullopt, u"person"_s, {}, f.userId});
        }
        const QString serverId = serverSession()->selectedServerId();
        // With no server selected, only friends are offered.
        if (!serverId.isEmpty()) {
            MembersNotifier *members = serverSession()->members(serverId);
            refreshOnChange(members);
            for (const ServerMemberInfo &m : members->members()) {
                if (m.userId != self)
                    people.append({PaletteItemKind::person, memberShownName(m), std::nullopt, u"person"_s, {}, m.userId});
            }
        }
        return people;
    };
    m_commandPalette = std::make_unique<CommandPaletteModule>(std::move(ctx));
    // Voice is built only once someone uses it: until then the shortcuts have nothing to act on.
    m_commandPalette->setVoiceControls({[this] { return m_voice && m_voice->inVoiceChannel(); },
                                        [this] { voice()->toggleMute(); }, [this] { voice()->toggleDeafen(); }});
    return m_commandPalette.get();
}

// Takes the feed address and the public key from the deployment settings at first use, so
// provideDeployment has to come earlier to have an effect here.
UpdateModule *AppContainer::updates()
{
    if (!m_updates) {
        UpdateModule::Config config;
        config.appcastUrl = appcastUrlFor(deployment().backendUrl());
        config.publicKey = deployment().updatePublicKey();
        config.quit = [] { QCoreApplication::quit(); };
        m_updates = std::make_unique<UpdateModule>(std::move(config));
    }
    return m_updates.get();
}

PresenceModule *AppContainer::presence()
{
    if (!m_presence) {
        // The user id is passed as a function, so the module reads the current one even after a
        // different user signs in.
        m_presence = std::make_unique<PresenceModule>(apiClient(), realtimeManager(), serverSession(), friends(),
                                                      [this] { return signedInUserId(); });
        QObject::connect(this, &AppContainer::signedInUserChanged, m_presence.get(), &PresenceModule::reset);
    }
    return m_presence.get();
}

DmsModule *AppContainer::dms()
{
    if (!m_dms) {
        m_dms = std::make_unique<DmsModule>(apiClient(), [this] { return signedInUserId(); }, notifications());
        QObject::connect(this, &AppContainer::signedInUserChanged, m_dms.get(), &DmsModule::reset);
    }
    return m_dms.get();
}

// Building the voice module does not itself load the media engine: the loader is handed over as a
// function for the module to call. The connection to the notification store tells it when the user
// enters or leaves voice.
VoiceModule *AppContainer::voice()
{
    if (!m_voice) {
        m_voice = std::make_unique<VoiceModule>(apiClient(), realtimeManager(), m_store,
                                                [](QString *error) { return media::loadMediaEngine(error); },
                                                &notificationSoundService());
        QObject::connect(this, &AppContainer::signedInUserChanged, m_voice.get(), &VoiceModule::reset);
        QObject::connect(m_voice.get(), &VoiceModule::inVoiceChanged, notifications(),
                         &NotificationsNotifier::setInVoiceChannel);
    }
    return m_voice.get();
}

ModerationModule *AppContainer::moderation()
{
    if (!m_moderation) {
        m_moderation = std::make_unique<ModerationModule>(apiClient(), serverSession());
        QObject::connect(this, &AppContainer::signedInUserChanged, m_moderation.get(), &ModerationModule::reset);
    }
    return m_moderation.get();
}

GithubModule *AppContainer::github()
{
    if (!m_github) {
        // The backend stands in for GitHub's own pages (token page, sign-in) under "/forge".
        QUrl forge = apiClient().options().baseUrl;
        forge.setPath(u"/forge"_s);
        // A null string removes the query altogether, along with its question mark.
        forge.setQuery(QString());
        m_github = std::make_unique<GithubModule>(apiClient(), forge);
        QObject::connect(this, &AppContainer::signedInUserChanged, m_github.get(), &GithubModule::reset);
    }
    return m_github.get();
}

AgentModule *AppContainer::agent()
{
    if (!m_agent) {
        m_agent = std::make_unique<AgentModule>(apiClient());
        // This module is given the id as a value, not a function to ask, so it needs the current
        // one now and a new one on each change. Without this line, a module built after sign-in
        // would not learn the user until the next change.
        m_agent->setCurrentUserId(signedInUserId());
        QObject::connect(this, &AppContainer::signedInUserChanged, m_agent.get(),
                         [this] { m_agent->setCurrentUserId(signedInUserId()); });
    }
    return m_agent.get();
}

GameRoomModule *AppContainer::gameRoom()
{
    if (!m_gameRoom) {
        m_gameRoom = std::make_unique<GameRoomModule>(apiClient(), realtimeManager(), serverSession(),
                                                      [this] { return signedInUserId(); });
        QObject::connect(this, &AppContainer::signedInUserChanged, m_gameRoom.get(), &GameRoomModule::reset);
    }
    return m_gameRoom.get();
}
