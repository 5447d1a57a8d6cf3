/*
 * Checks how a status answer is read into labels and a summary line, and how the notifier moves
 * between loading, data and error. The reading tests are plain calls on JSON. The notifier test
 * instead gets its answers from `ScriptedStatus`, one per fetch, and needs a running event loop
 * because each answer arrives on a later turn.
 */
#include "features/status/domain/server_status.h"
#include "features/status/domain/server_status_provider.h"
#include "shared/models/json_format_error.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Text that is not a JSON object gives an empty object rather than an error, so a typo in a test's
// JSON would pass silently here.
QJsonObject parse(const char *json) { return QJsonDocument::fromJson(json).object(); }

// Hands out `answers` in order and counts the fetches. Past the end of the list, `value()` yields
// a null value, which counts as a successful empty answer and not as a failure.
struct ScriptedStatus {
    QList<QJsonValue> answers; // an undefined value fails the call
    int calls = 0;
    // Takes a pointer that is used across the suspension, so the script must outlive the fetch.
    static QCoro::Task<QJsonValue> fetch(ScriptedStatus *s)
    {
        const QJsonValue answer = s->answers.value(s->calls++);
        QTimer timer;
        timer.setSingleShot(true);
        // Even a zero timeout fires only from the event loop. Without this pause the fetch would
        // finish inside the call and the "loading" state could not be observed.
        timer.start(0);
        co_await timer;
        if (answer.isUndefined())
            throw std::runtime_error("down");
        co_return answer;
    }
};
} // namespace

class TestServerStatus : public QObject {
    Q_OBJECT

private slots:
    void uptimeLabel_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("label");
        // 90061 s is 86400 + 3600 + 60 + 1. Only the two largest units are shown, so the minute
        // and the second are dropped.
        QTest::newRow("days") << qint64(90061) << u"1d 1h"_s;
        // 3700 s is one hour and 100 s, giving "1h 1m"; the remaining 40 s are cut off, not
        // rounded.
        QTest::newRow("hours") << qint64(3700) << u"1h 1m"_s;
        QTest::newRow("whole hour") << qint64(7200) << u"2h 0m"_s;
        QTest::newRow("minutes") << qint64(61) << u"1m"_s;
        QTest::newRow("seconds") << qint64(59) << u"59s"_s;
        QTest::newRow("zero") << qint64(0) << u"0s"_s;
    }

    void uptimeLabel()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, label);
        QCOMPARE(ServerStatus::uptimeLabelFor(seconds), label);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("components"); // label|status|latency|detail

        // The fraction of the uptime is dropped, the latency gains one decimal (12 becomes "12.0
        // ms"), and the second component may lack its key and latency.
        QTest::newRow("full") << QByteArray(R"({"status":"ok","version":"1.2.0","uptime_seconds":90061.7,
            "users":{"online":3,"total":9},"components":[{"key":"db","label":"Database","status":"ok","latency_ms":12},
            {"label":"GitHub","status":"unconfigured","detail":"No app configured"}]})")
            << u"ok"_s << u"up 1d 1h · v1.2.0 · 3 online"_s
            << QStringList{u"Database|ok|12.0 ms|"_s, u"GitHub|unconfigured||No app configured"_s};
        QTest::newRow("empty answer") << QByteArray("{}") << u"unknown"_s << u"up 0s · vunknown"_s << QStringList{};
        // Without an online count the summary leaves that part out instead of showing 0. An empty
        // component object is kept, with status "unknown", and an unfamiliar overall status passes
        // through unchanged.
        QTest::newRow("users without online") << QByteArray(R"({"status":"weird","users":{"total":2},"components":[{}]})")
            << u"weird"_s << u"up 0s · vunknown"_s << QStringList{u"|unknown||"_s};
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, status);
        QFETCH(QString, summary);
        QFETCH(QStringList, components);
        const ServerStatus s = ServerStatus::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(s.status, status);
        QCOMPARE(s.summaryLine(), summary);
        QStringList got;
        for (const StatusComponent &c : s.components)
            got << QStringList{c.label, c.status, c.latencyLabel(), c.detailOrEmpty()}.join(u'|');
        QCOMPARE(got, components);
    }

    // A missing field falls back to a default, as the rows above show, but a field present with
    // the wrong type makes the whole answer fail.
    void wrongKindsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("latency as text") << QByteArray(R"({"components":[{"latency_ms":"12"}]})");
        QTest::newRow("component key as number") << QByteArray(R"({"components":[{"key":5}]})");
        QTest::newRow("total as text") << QByteArray(R"({"users":{"total":"9"}})");
    }

    void wrongKindsAreRefused()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, ServerStatus::fromJson(QJsonDocument::fromJson(json).object()));
    }

    void notifierLoadsAndRefreshes()
    {
        ScriptedStatus script;
        // One entry per fetch: the first throws, the second is a normal object, the third is null.
        script.answers = {QJsonValue(QJsonValue::Undefined), parse(R"({"status":"degraded"})"), QJsonValue(QJsonValue::Null)};
        ServerStatusNotifier notifier([&script] { return ScriptedStatus::fetch(&script); });
        // No `refresh()` has been called yet: constructing the notifier already starts the first
        // load.
        QCOMPARE(notifier.statusName(), u"loading"_s);
        QTRY_COMPARE(notifier.statusName(), u"error"_s);
        QVERIFY(notifier.error().isError());

        // An error is not final; a refresh goes back to loading and can end in data.
        notifier.refresh();
        QCOMPARE(notifier.statusName(), u"loading"_s);
        QTRY_COMPARE(notifier.statusName(), u"data"_s);
        QCOMPARE(notifier.data().status, u"degraded"_s);

        // An answer without a body reads as an empty object.
        notifier.refresh();
        QTRY_COMPARE(notifier.statusName(), u"data"_s);
        QCOMPARE(notifier.data().status, u"unknown"_s);
        // The initial load plus two refreshes, with no retry after the failure.
        QCOMPARE(script.calls, 3);
    }
};

// No GUI is needed, but the application object is, since it runs the event loop behind the timers
// and the waiting checks.
QTEST_GUILESS_MAIN(TestServerStatus)
#include "tst_server_status.moc"
