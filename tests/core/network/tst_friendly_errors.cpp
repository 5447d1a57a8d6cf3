/*
 * Checks how a failed request becomes the text a user reads, and how the backend's own message and
 * field details are taken out of it. Two helpers wrap a kind, a status and a raw body in an
 * exception, and the slots hand the result to friendlyApiError, apiServerMessage and
 * apiErrorDetails. The last slot passes such an exception to an ApiErrorView inside a real window,
 * and checks the wording shown there and whether the retry button works.
 */
#include "core/network/friendly_errors.h"
#include "core/network/http_transport.h"
#include "core/network/request_error.h"
#include "support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The body passes through decodeBody, so a row can supply JSON, plain text or nothing.
// make_exception_ptr yields the exception as a value without a try block, which lets it sit in a
// table column.
std::exception_ptr requestFailure(RequestErrorKind kind, int status = 0, const QByteArray &body = {})
{
    return std::make_exception_ptr(RequestError(kind, "GET", u"/api/servers"_s, status, decodeBody(body)));
}

std::exception_ptr refused(int status, const QByteArray &body = {})
{
    return requestFailure(RequestErrorKind::BadResponse, status, body);
}

// Passed as the caller's fallback in wording(), so getting it back shows that neither the kind,
// the status nor the body produced a text.
const QString kFallback = u"Could not rename the server."_s;
const QString kUnreachable = u"Could not reach the server — check your connection."_s;

} // namespace

// Needed before addColumn and QFETCH can carry the type. It specialises a Qt template, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

class TestFriendlyErrors : public QObject {
    Q_OBJECT

private slots:
    void wording_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("programming error") << std::make_exception_ptr(std::logic_error("index out of range"))
                                           << kFallback;
        // Rethrowing a null exception_ptr is undefined behaviour, so this input has to be
        // recognised before any rethrow.
        QTest::newRow("no error at all") << std::exception_ptr() << kFallback;
        QTest::newRow("401") << refused(401, R"({"error":"Token expired"})")
                             << u"Your session has expired — please log out and back in."_s;
        // For 401 and 403 the status decides and the server's text is ignored; the 409 row below
        // shows the opposite.
        QTest::newRow("403 with its own text") << refused(403, R"({"error":"Only owners may rename"})")
                                               << u"You don't have permission to do that here."_s;
        QTest::newRow("429") << refused(429) << u"Slow down a little — too many requests."_s;
        QTest::newRow("connect time-out") << requestFailure(RequestErrorKind::ConnectionTimeout) << kUnreachable;
        QTest::newRow("send time-out") << requestFailure(RequestErrorKind::SendTimeout) << kUnreachable;
        QTest::newRow("receive time-out") << requestFailure(RequestErrorKind::ReceiveTimeout) << kUnreachable;
        QTest::newRow("connection error") << requestFailure(RequestErrorKind::ConnectionError) << kUnreachable;
        // The server's text is shown only when the body is an object whose "error" is a non-empty
        // string. The five rows after this each break one part of that.
        QTest::newRow("409 with text") << refused(409, R"({"error":"That name is taken","details":{}})")
                                       << u"That name is taken"_s;
        QTest::newRow("409 with empty text") << refused(409, R"({"error":""})") << kFallback;
        // Valid JSON, but a bare string instead of an object; the next row is not JSON at all.
        QTest::newRow("409 text not in an object") << refused(409, R"("That name is taken")") << kFallback;
        QTest::newRow("409 plain text body") << refused(409, "That name is taken") << kFallback;
        // A number is not turned into the text "42".
        QTest::newRow("500 error not a text") << refused(500, R"({"error":42})") << kFallback;
        QTest::newRow("500 without body") << refused(500) << kFallback;
        QTest::newRow("bad certificate") << requestFailure(RequestErrorKind::BadCertificate) << kFallback;
        QTest::newRow("cancelled") << requestFailure(RequestErrorKind::Cancelled) << kFallback;
        QTest::newRow("unknown") << requestFailure(RequestErrorKind::Unknown) << kFallback;
    }
    void wording()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(friendlyApiError(error, kFallback), expected);
    }

    void defaultFallback()
    {
        QCOMPARE(friendlyApiError(std::make_exception_ptr(std::runtime_error("x"))),
                 u"Request failed — please try again."_s);
    }

    void serverMessageAndDetails()
    {
        // The same exception pointer is read twice, so neither function may use it up.
        const auto withDetails =
            refused(422, R"({"error":"Check the form","details":{"email":["Enter a valid email","Too long"]}})");
        QCOMPARE(apiServerMessage(withDetails), u"Check the form"_s);
        const std::optional<QVariantMap> details = apiErrorDetails(withDetails);
        // QVERIFY leaves the slot on failure, so the dereference below is reached only with a
        // value.
        QVERIFY(details);
        QCOMPARE(details->value(u"email"_s).toStringList(), QStringList({u"Enter a valid email"_s, u"Too long"_s}));

        QCOMPARE(apiServerMessage(refused(422, R"({"error":""})")), std::nullopt);
        // Details must be an object, so an array counts as none. In the next check the object sits
        // inside an array and is not looked for there.
        QCOMPARE(apiErrorDetails(refused(422, R"({"error":"x","details":["email"]})")), std::nullopt);
        QCOMPARE(apiErrorDetails(refused(422, R"([{"details":{}}])")), std::nullopt);
        // The text has the shape of a backend body on purpose: the exception's type decides, not
        // what its message looks like.
        const auto other = std::make_exception_ptr(std::runtime_error("{\"error\":\"not from the backend\"}"));
        QCOMPARE(apiServerMessage(other), std::nullopt);
        QCOMPARE(apiErrorDetails(other), std::nullopt);
    }

    void errorViewShowsRetryOnlyWhenGiven_data()
    {
        QTest::addColumn<bool>("withRetry");
        QTest::newRow("without retry") << false;
        QTest::newRow("with retry") << true;
    }
    void errorViewShowsRetryOnlyWhenGiven()
    {
        QFETCH(bool, withRetry);
        ContainerFixture f;
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Ostrel
            Item {
                property int retries: 0
                property bool withRetry: false
                property var failure
                width: 320; height: 200
                ApiErrorView {
                    objectName: "view"
                    anchors.fill: parent
                    error: parent.failure
                    retryable: parent.withRetry
                    onRetryRequested: parent.retries += 1
                }
            })", QUrl());
        QQuickWindow window;
        window.resize(320, 200);
        // Creation stays open until completeCreate(), so both properties are set before completion
        // handlers run. Declared after the window and the engine, the root is also destroyed
        // before them.
        std::unique_ptr<QObject> root(component.beginCreate(engine.rootContext()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("withRetry", withRetry);
        root->setProperty("failure", QVariant::fromValue(CaughtError(refused(403, R"({"error":"nope"})"))));
        component.completeCreate();
        auto *item = qobject_cast<QQuickItem *>(root.get());
        // A root item created from C++ has no visual parent; without this it would be in no window
        // and get no click.
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *text = root->findChild<QQuickItem *>(u"errorText"_s);
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), u"You don't have permission to do that here."_s);
        auto *button = root->findChild<QQuickItem *>(u"retryButton"_s);
        QVERIFY(button);
        QCOMPARE(button->isVisible(), withRetry);
        if (withRetry) {
            // Scene coordinates are the window's coordinates, so the click lands wherever the
            // layout has put the button.
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
            QCOMPARE(root->property("retries").toInt(), 1);
        }
    }
};

QTEST_MAIN(TestFriendlyErrors)
#include "tst_friendly_errors.moc"
