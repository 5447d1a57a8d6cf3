// Qt Quick Test runner for tests/qml/tst_*.qml: each file runs against a fresh in-memory
// preference store and the process's state container, as the app would.
#include "core/platform/key_value_store.h"
#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "core/theme/app_typography.h"
#include "features/messages/domain/messages_gateway.h"
#include "shared/models/user.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtQuickTest>
#include <QCoro/QCoroTimer>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

// A backend for the channel screens, answering on a later turn of the event loop as the network
// would: every channel holds `pageSize` messages (every third one, the newest among them, by the signed-in user), posting a
// message is refused (so it shows as failed), searches find nothing.
class ScriptedMessagesGateway final : public MessagesGateway {
public:
    QString userId;
    int pageSize = 30;

    QCoro::Task<QJsonValue> get(QString path, QVariantMap) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        static const QRegularExpression history(u"^/channels/([^/]+)/messages$"_s);
        const auto match = history.match(path);
        if (!match.hasMatch())
            co_return QJsonObject{{u"messages"_s, QJsonArray()}};
        co_return page(match.captured(1));
    }
    QCoro::Task<QJsonValue> post(QString path, QJsonValue) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (path.endsWith(u"/messages"_s))
            throw std::runtime_error("the backend refused the message");
        co_return QJsonObject();
    }
    QCoro::Task<QJsonValue> patch(QString, QJsonValue) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return QJsonObject();
    }
    QCoro::Task<QJsonValue> remove(QString) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return QJsonObject();
    }
    void joinTopic(const QString &) override {}
    void leaveTopic(const QString &) override {}
    std::function<void()> subscribe(const QString &, RealtimeManager::Handler) override { return [] {}; }
    void push(const QString &, const QString &, const QJsonObject &) override {}

private:
    QJsonObject page(const QString &channelId) const
    {
        QJsonArray messages; // newest first
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = pageSize - 1; i >= 0; --i) {
            const bool own = (pageSize - 1 - i) % 3 == 0; // the newest message is their own
            messages.append(QJsonObject{
                {u"id"_s, u"%1-m%2"_s.arg(channelId).arg(i)},
                {u"channel_id"_s, channelId},
                {u"author_id"_s, own ? userId : u"someone"_s},
                {u"author_username"_s, own ? u"me"_s : u"someone"_s},
                {u"content"_s, u"message %1 of %2"_s.arg(i).arg(channelId)},
                {u"type"_s, u"defaultMsg"_s},
                {u"attachments"_s, QJsonArray()},
                {u"reactions"_s, QJsonArray()},
                {u"pinned"_s, false},
                {u"created_at"_s, now.addSecs(-600 * (pageSize - i)).toString(Qt::ISODate)},
            });
        }
        return {{u"messages"_s, messages}, {u"has_more"_s, false}};
    }
};

// What a test file can ask of the running client beyond QML: sign someone in against the scripted
// backend above.
class TestBackend : public QObject {
    Q_OBJECT
public:
    // The container of the test file running now.
    AppContainer *container = nullptr;

    Q_INVOKABLE void signIn(const QString &userId, const QString &username)
    {
        auto gateway = std::make_unique<ScriptedMessagesGateway>();
        gateway->userId = userId;
        container->provideMessagesGateway(std::move(gateway));
        User user;
        user.id = userId;
        user.username = username;
        user.displayName = username;
        container->setSignedInUser(user);
    }
};

class QmlTestSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        AppTypography::installFonts();
        // A new container per test file: no file sees the preferences another one changed.
        m_container.reset();
        m_store = std::make_unique<MemoryStore>();
        m_container = std::make_unique<AppContainer>(*m_store);
        m_container->prefs().load();
        if (!m_backend) {
            m_backend = std::make_unique<TestBackend>();
            qmlRegisterSingletonInstance("OstrelTest", 1, 0, "TestBackend", m_backend.get());
        }
        m_backend->container = m_container.get();
    }

    void cleanupTestCase()
    {
        m_container.reset();
        m_store.reset();
    }

private:
    std::unique_ptr<MemoryStore> m_store;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<TestBackend> m_backend;
};

QUICK_TEST_MAIN_WITH_SETUP(ostrel_qml, QmlTestSetup)
#include "tst_qml.moc"
