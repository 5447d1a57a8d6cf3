#include "core/state/signal_or_end.h"

#include <QCoro/QCoroTask>
#include <QtTest>
#include <memory>

namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void number(int value);
    void pair(const QString &text, int value);
};

// Records how a wait ended. The keep-alive token lives in the coroutine's frame: while the frame
// exists (suspended or leaked) the token's count stays above one.
struct Record {
    bool resumed = false;
    std::optional<int> value;
};

QCoro::Task<> waitForNumber(Sender *sender, std::chrono::milliseconds timeout, std::shared_ptr<Record> record)
{
    const auto value = co_await SignalOrEnd(sender, &Sender::number, timeout);
    record->resumed = true;
    record->value = value;
}

} // namespace

class SignalOrEndTest : public QObject {
    Q_OBJECT

private slots:
    void endings_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("emitted") << "emit" << -1 << true;
        QTest::newRow("emitted before a time-out") << "emit" << 5000 << true;
        QTest::newRow("sender deleted") << "delete" << -1 << false;
        QTest::newRow("sender deleted later") << "deleteLater" << -1 << false;
        QTest::newRow("timed out") << "wait" << 20 << false;
        // The waiter may be a member of the sender: it must not be handed a value to act on.
        QTest::newRow("emitted, then deleted in the same turn") << "emit+delete" << -1 << false;
        QTest::newRow("emitted twice in the same turn") << "emit+emit" << -1 << true;
    }

    // Every ending resumes the waiter exactly once, on a later turn of the event loop, and the
    // waiter's frame is freed: nothing stays suspended on a sender that has gone.
    void endings()
    {
        QFETCH(QString, event);
        QFETCH(int, timeoutMs);
        QFETCH(bool, hasValue);
        auto *sender = new Sender;
        auto record = std::make_shared<Record>();
        QPointer<Sender> guard(sender);
        waitForNumber(sender, std::chrono::milliseconds(timeoutMs), record);
        QCOMPARE(record.use_count(), 2);

        if (event.startsWith(QLatin1String("emit")))
            emit sender->number(7);
        if (event == QLatin1String("emit+emit"))
            emit sender->number(8);
        if (event == QLatin1String("delete") || event == QLatin1String("emit+delete"))
            delete sender;
        if (event == QLatin1String("deleteLater"))
            sender->deleteLater();
        // Never inside the emission or the sender's destructor.
        QVERIFY(!record->resumed);

        QTRY_VERIFY_WITH_TIMEOUT(record->resumed, 2000);
        QCOMPARE(record->value.has_value(), hasValue);
        if (hasValue)
            QCOMPARE(*record->value, 7);
        QTRY_COMPARE(record.use_count(), 1);
        delete guard.data();
    }

    void severalArgumentsArriveAsATuple()
    {
        Sender sender;
        std::optional<std::tuple<QString, int>> got;
        auto wait = [](Sender *s, std::optional<std::tuple<QString, int>> *out) -> QCoro::Task<> {
            *out = co_await SignalOrEnd(s, &Sender::pair);
        };
        wait(&sender, &got);
        emit sender.pair(QStringLiteral("offer"), 3);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(std::get<0>(*got), QStringLiteral("offer"));
        QCOMPARE(std::get<1>(*got), 3);
    }

    // A sender already gone is no wait at all.
    void senderAlreadyGone()
    {
        QPointer<Sender> gone;
        {
            Sender sender;
            gone = &sender;
        }
        auto record = std::make_shared<Record>();
        auto wait = [](Sender *s, std::shared_ptr<Record> r) -> QCoro::Task<> {
            r->value = co_await SignalOrEnd(s, &Sender::number);
            r->resumed = true;
        };
        wait(gone.data(), record);
        QVERIFY(record->resumed);
        QVERIFY(!record->value);
        QCOMPARE(record.use_count(), 1);
    }
};

QTEST_GUILESS_MAIN(SignalOrEndTest)
#include "tst_signal_or_end.moc"
