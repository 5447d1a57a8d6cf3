#pragma once

// One running client for tests against the reference backend: a whole state container with
// in-memory stores, a recording desktop notifier and sound player, pointed at the backend by a
// deployment file and signed in with the demo password. Tests add their own accessors.
#include "core/deployment_settings.h"
#include "core/network/realtime_manager.h"
#include "core/state/app_container.h"
#include "core/storage/secret_store.h"
#include "features/auth/domain/auth_provider.h"
#include "features/notifications/notification_rig.h"
#include "support/coro_wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

struct SignedInClient {
    MemoryStore preferences;
    QTemporaryDir configDir;
    QList<NativeNotification> posted;
    QStringList sounds;
    std::unique_ptr<AppContainer> container = std::make_unique<AppContainer>(preferences);

    SignedInClient(const QUrl &backend, const QString &email)
    {
        using namespace Qt::StringLiterals;
        container->prefs().load();
        container->provideSecretStore(std::make_unique<MemorySecretStore>());
        container->provideNotificationCenter(std::make_unique<FakeNotificationCenter>(&posted));
        container->provideSoundPlayerFactory([this] { return std::make_unique<RecordingPlayer>(&sounds, u"n"_s); });
        const QString file = configDir.filePath(u"deployment.json"_s);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(QJsonObject{{u"backend_url"_s, backend.toString()}}).toJson());
        out.close();
        container->provideDeployment(DeploymentSettings::load({file}));
        awaitTask(container->auth()->login(email, u"ostrel-demo"_s));
    }
    ~SignedInClient() { container->realtimeManager()->disconnect(); }

    AuthNotifier *auth() { return container->auth(); }
    ServerSession *session() { return container->serverSession(); }
    QString userId() { return auth()->currentUser()->id; }
};
