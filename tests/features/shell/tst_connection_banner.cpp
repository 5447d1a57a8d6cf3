/*
 * Pins down when the connection banner appears and what it says, calling the rules directly with
 * no window built. Each `_data` slot fills a table, and Qt Test runs the slot of the same name
 * once per row.
 */
#include "features/shell/presentation/connection_banner.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestConnectionBanner : public QObject {
    Q_OBJECT

private slots:
    void wording_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("text");
        QTest::newRow("none yet") << 0 << u"Connection lost — reconnecting…"_s;
        // Attempts 0 and 1 share the plain wording; the number joins the text from 2 on, so 2
        // reads "(attempt 2)".
        QTest::newRow("first failure") << 1 << u"Connection lost — reconnecting…"_s;
        QTest::newRow("second") << 2 << u"Connection lost — reconnecting (attempt 2)…"_s;
        QTest::newRow("third") << 3 << u"Connection lost — reconnecting (attempt 3)…"_s;
        QTest::newRow("many") << 12 << u"Connection lost — reconnecting (attempt 12)…"_s;
    }
    void wording()
    {
        QFETCH(int, attempt);
        QFETCH(QString, text);
        QCOMPARE(ConnectionBannerRules::text(attempt), text);
    }

    void shownOnlyWhileLost_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("shown");
        QTest::newRow("disconnected") << u"disconnected"_s << true;
        QTest::newRow("reconnecting") << u"reconnecting"_s << true;
        // "connecting" hides the banner while "reconnecting" shows it, so the two states must stay
        // distinct.
        QTest::newRow("connecting") << u"connecting"_s << false;
        QTest::newRow("connected") << u"connected"_s << false;
    }
    void shownOnlyWhileLost()
    {
        QFETCH(QString, state);
        QFETCH(bool, shown);
        QCOMPARE(ConnectionBannerRules::shown(state), shown);
    }
};

QTEST_MAIN(TestConnectionBanner)
#include "tst_connection_banner.moc"
