// The whole root view of a signed-in user against a scripted backend, for tests of the shell.
#pragma once

#include "core/deployment_settings.h"
#include "core/network/scripted_http_server.h"
#include "core/router/app_router.h"
#include "core/settings/prefs_controller.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_provider.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"
#include "shared/widgets/app_overlay.h"
#include "support/coro_wait.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The id "u1" is also the owner_id of the servers below, so the signed-in user owns them.
const QByteArray kMe =
    R"({"id":"u1","username":"ada","display_name":"Ada","status":1,"created_at":"2024-03-01T10:00:00Z"})";
const QByteArray kServers =
    R"({"servers":[{"id":"s1","name":"Ostrel HQ","owner_id":"u1","invite_code":"abcd1234","created_at":"2024-03-01T10:00:00Z"}]})";
const QByteArray kTree =
    R"({"categories":[{"id":"k1","server_id":"s1","name":"Text Channels","channels":[)"
    R"({"id":"c1","server_id":"s1","name":"general","type":"text","created_at":"2024-03-01T10:00:00Z"}]}]})";
// The uptime is one of each unit: 86400 + 3600 + 60 + 1 = 90061 seconds, or 1 day, 1 hour, 1
// minute and 1 second.
const QByteArray kStatus = R"({"status":"ok","version":"1.2.3","uptime_seconds":90061,"components":[]})";
const QByteArray kCreated =
    R"({"server":{"id":"s2","name":"Night Shift","owner_id":"u1","created_at":"2024-03-02T10:00:00Z"}})";

// The root view of a user whose stored session the backend accepts.
struct SignedInView {
    // Members are destroyed in reverse order, so the server outlives the container and the view
    // that send it requests, and the engine outlives the items created from it.
    ScriptedHttpServer server;
    // Answers by "METHOD /path"; anything else is refused with 404.
    QHash<QString, QPair<int, QByteArray>> answers{
        {u"GET /api/users/me"_s, {200, kMe}},
        {u"GET /api/servers"_s, {200, kServers}},
        {u"GET /api/servers/s1/channels"_s, {200, kTree}},
        {u"GET /api/status"_s, {200, kStatus}},
        {u"PATCH /api/users/me"_s, {200, kMe}},
        {u"POST /api/servers"_s, {201, kCreated}},
        {u"POST /api/auth/logout"_s, {200, "{}"}},
    };
    MemoryStore preferences;
    std::unique_ptr<AppContainer> container = std::make_unique<AppContainer>(preferences);
    QTemporaryDir configDir;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    // Borrowed from the item tree under root, so it is valid only as long as root is.
    OverlayHost *overlay = nullptr;

    SignedInView()
    {
        // The table is read anew for each request, so a test can replace an answer at any time and
        // the next request gets it. The lambda captures this, so the view has to stay where it was
        // constructed.
        server.script = [this](const ExchangePtr &x) {
            const QString key = QString::fromLatin1(x->request.method) + u' ' + x->request.path();
            const auto answer = answers.value(key, {404, R"({"error":"not found"})"});
            x->respond(answer.first, answer.second);
        };
        // The secret store, the deployment and the tokens have to be in place before auth() is
        // called, since it starts from the stored session. Its result is not needed here.
        container->provideSecretStore(std::make_unique<MemorySecretStore>());
        const QString file = configDir.filePath(u"deployment.json"_s);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(QJsonObject{{u"backend_url"_s, server.url().toString()}}).toJson());
        // Closing flushes the text to disk; load() opens the file by its path and might otherwise
        // find it incomplete.
        out.close();
        container->provideDeployment(DeploymentSettings::load({file}));
        container->prefs().load();
        awaitTask(container->tokenStorage().saveTokens(u"a1"_s, u"r1"_s));
        container->auth();

        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Ostrel/main/KorvaApp.qml"_s));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        // Covers both a component that fails to load and a root object that is not a QQuickItem.
        // No test could go on without the view.
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        // An item is drawn only once it has a parent item in a window. It does not follow the
        // window's size by itself, hence the same size set on both.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1280, 800));
        window.resize(1280, 800);
        window.show();
        overlay = root->findChild<OverlayHost *>();
    }
    // The items go first, while the window, engine and container they are bound to still exist.
    ~SignedInView() { root.reset(); }

    AppRouter *router() const { return container->router(); }
    ServerSession *session() const { return container->serverSession(); }
    // By object name, among the items drawn (list delegates have no QObject parent) and the rest.
    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        // Drawn items take precedence. If the name is not among them, or its item is not a T, the
        // search falls back to the QObject tree, which also reaches objects that are not items.
        if (QQuickItem *item = drawnItem(window.contentItem(), name))
            if (T *found = qobject_cast<T *>(item))
                return found;
        return root->findChild<T *>(name);
    }
    // Depth first, a parent before its children, so the first match wins when a name occurs more
    // than once. It follows childItems(), the visual tree, and so reaches list delegates.
    static QQuickItem *drawnItem(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = drawnItem(child, name))
                return found;
        return nullptr;
    }
    // A missing object and an empty text give the same result, so use find() to tell them apart.
    QString text(const QString &name) const
    {
        QObject *item = find<QObject>(name);
        return item ? item->property("text").toString() : QString();
    }
    // Counts over the whole record the server holds, including requests made while the view
    // started. To check a single action, compare the counts before and after it.
    int requests(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const ScriptedRequest &r : server.requests)
            n += r.method == method.toLatin1() && r.path() == path;
        return n;
    }
    // Later matches overwrite earlier ones, so the newest body remains. It is empty both when
    // nothing matched and when the request had no body.
    QByteArray lastBody(const QString &method, const QString &path) const
    {
        QByteArray body;
        for (const ScriptedRequest &r : server.requests)
            if (r.method == method.toLatin1() && r.path() == path)
                body = r.body;
        return body;
    }
    // Signed in with the server open and its channel list shown.
    bool openServer()
    {
        // The waits build on each other: home is reached once the session is accepted, the server
        // can be selected once the list has arrived, and its channels appear after that. Each wait
        // runs the event loop and gives up after a timeout, and the warning tells at which stage
        // it stopped.
        if (!QTest::qWaitFor([&] { return router()->location() == u"/home"_s; })) {
            qWarning() << "still at" << router()->location();
            return false;
        }
        // Expects exactly the one server of the scripted list. A test that scripts a different
        // number cannot use this method as it is.
        if (!QTest::qWaitFor([&] { return session()->servers()->servers().size() == 1; })) {
            qWarning() << "servers" << session()->servers()->statusName();
            return false;
        }
        session()->setSelectedServerId(u"s1"_s);
        const bool shown = QTest::qWaitFor([&] { return find(u"channelRow-c1"_s) && text(u"statusLabel"_s) == u"Online"_s; });
        if (!shown)
            qWarning() << "channel row" << find(u"channelRow-c1"_s) << "status" << text(u"statusLabel"_s);
        return shown;
    }
    void key(int key)
    {
        QTest::keyClick(&window, Qt::Key(key));
    }
    // Answers the confirmation the window shows next; `asked` gets its title, message and button.
    void answerNextConfirmation(bool confirmed, QStringList *asked)
    {
        // Call this before the action that asks, as it only reacts to a later signal. The
        // connection ends after one request, and `asked` must stay valid until then. The answer
        // waits for the next turn of the event loop, so the code that raised the request finishes
        // first; with the request as the timer's context, nothing is called if it is destroyed
        // before that.
        QObject::connect(overlay, &OverlayHost::confirmRequested, overlay,
                         [confirmed, asked](ConfirmRequest *request) {
                             *asked = {request->title(), request->message(), request->confirmLabel()};
                             QTimer::singleShot(0, request, [request, confirmed] { request->answer(confirmed); });
                         },
                         Qt::SingleShotConnection);
    }
};

} // namespace
