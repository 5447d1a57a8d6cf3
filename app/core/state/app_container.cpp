#include "core/state/app_container.h"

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
#include "core/storage/keychain_secret_store.h"
#include "core/storage/token_storage.h"
#include "features/messages/domain/messages_gateway.h"
#include "features/messages/domain/messages_provider.h"

#include "deployment_defaults.h"

#include <QJSEngine>

namespace {
AppContainer *g_instance = nullptr;
}

AppContainer::AppContainer(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    g_instance = this;
}

AppContainer::~AppContainer()
{
    // Holders that watch others go first.
    m_messagesFamily.reset();
    m_messagesGateway.reset();
    m_uploadService.reset();
    m_apiClient.reset();
    m_tokenStorage.reset();
    m_typography.reset();
    m_theme.reset();
    m_motion.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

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
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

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
AppTheme &AppContainer::theme() { return lazy(m_theme, *themeMode(), systemAppearance(), motion()); }
AppTypography &AppContainer::typography() { return lazy(m_typography, theme()); }
AppRouter *AppContainer::router() { return &lazy(m_router); }
PaneLayoutNotifier *AppContainer::paneLayout() { return &lazy(m_paneLayout, m_store); }

RealtimeManager *AppContainer::realtimeManager()
{
    // Until the token store joins the container there is no access token to offer, and connect()
    // then stays disconnected exactly as it does for a signed-out user.
    RealtimeManager::TokenProvider accessToken = [] { return QString(); };
    return &lazy(m_realtimeManager, websocketBaseFor(QStringLiteral(OSTREL_DEFAULT_BACKEND_URL)),
                 std::move(accessToken), Clock::system(), std::make_unique<SystemNetworkReachability>());
}

const DeploymentSettings &AppContainer::deployment()
{
    if (!m_deployment)
        m_deployment = std::make_unique<DeploymentSettings>(DeploymentSettings::load());
    return *m_deployment;
}

void AppContainer::provideSecretStore(std::unique_ptr<SecretStore> secrets)
{
    Q_ASSERT_X(!m_tokenStorage, "AppContainer", "the token storage is already in use");
    m_secretStore = std::move(secrets);
}

TokenStorage &AppContainer::tokenStorage()
{
    if (!m_tokenStorage) {
        std::unique_ptr<SecretStore> secrets = m_secretStore ? std::move(m_secretStore)
                                                             : std::make_unique<KeychainSecretStore>();
        m_tokenStorage = std::make_unique<TokenStorage>(std::move(secrets), m_store);
    }
    return *m_tokenStorage;
}

SessionExpiredNotifier *AppContainer::sessionExpired() { return &lazy(m_sessionExpired); }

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

MessagesGateway &AppContainer::messagesGateway()
{
    if (!m_messagesGateway)
        m_messagesGateway = std::make_unique<LiveMessagesGateway>(apiClient(), *realtimeManager());
    return *m_messagesGateway;
}

MessagesFamily &AppContainer::messagesFamily()
{
    if (!m_messagesFamily)
        m_messagesFamily = std::make_unique<MessagesFamily>(messagesGateway(), [this] { return signedInUser(); });
    return *m_messagesFamily;
}

MessagesNotifier *AppContainer::messages(const QString &channelId) { return messagesFamily().get(channelId); }
MessagesNotifier *AppContainer::messagesFor(const QString &channelId) { return messages(channelId); }

const std::optional<User> &AppContainer::signedInUser() const
{
    static const std::optional<User> nobody;
    return m_signedInUser ? *m_signedInUser : nobody;
}

void AppContainer::setSignedInUser(const std::optional<User> &user)
{
    const bool changed = signedInUser() ? (!user || user->id != signedInUser()->id) : user.has_value();
    m_signedInUser = std::make_unique<std::optional<User>>(user);
    if (changed && m_messagesFamily)
        m_messagesFamily->clear();
}
