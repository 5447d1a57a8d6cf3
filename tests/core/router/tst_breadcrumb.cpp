/*
 * Checks by table how breadcrumbSegments() builds the title trail from a path and the names of the
 * selected server and the open channel. The function gets names that were already looked up, so
 * the test needs neither a router nor any data.
 */
#include "core/router/breadcrumb.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestBreadcrumb : public QObject {
    Q_OBJECT

private slots:
    void segments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("server");  // empty: none selected or not found
        QTest::addColumn<QString>("channel"); // empty: not found
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("friends without server") << u"/friends"_s << QString() << QString() << QStringList{u"Friends"_s};
        // The channel name is passed without the hash sign, which the function adds.
        QTest::newRow("channel of selected server") << u"/channel/c1"_s << u"Frag Club"_s << u"general"_s
                                                     << QStringList{u"Frag Club"_s, u"#general"_s};
        // A channel that cannot be found leaves no gap or placeholder, only the server.
        QTest::newRow("channel not found") << u"/channel/c9"_s << u"Frag Club"_s << QString() << QStringList{u"Frag Club"_s};
        QTest::newRow("dm") << u"/dm/d1"_s << QString() << QString() << QStringList{u"Direct messages"_s};
        QTest::newRow("settings") << u"/settings"_s << u"Frag Club"_s << QString() << QStringList{u"Frag Club"_s, u"Settings"_s};
        QTest::newRow("pulls") << u"/server/s1/pulls"_s << u"Frag Club"_s << QString() << QStringList{u"Frag Club"_s, u"Pull requests"_s};
        QTest::newRow("home with server") << u"/home"_s << u"Frag Club"_s << QString() << QStringList{u"Frag Club"_s};
        QTest::newRow("home alone") << u"/home"_s << QString() << QString() << QStringList{};
        // A longer path below /friends does not count as the friends page and gives no segments.
        QTest::newRow("friends is exact") << u"/friends/x"_s << QString() << QString() << QStringList{};
    }
    void segments()
    {
        QFETCH(QString, path);
        QFETCH(QString, server);
        QFETCH(QString, channel);
        QFETCH(QStringList, expected);
        // Turns the table's empty strings into absent values, which is how the function is told
        // that a name is missing.
        auto opt = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
        QCOMPARE(breadcrumbSegments(path, opt(server), opt(channel)), expected);
    }
};

QTEST_GUILESS_MAIN(TestBreadcrumb)
#include "tst_breadcrumb.moc"
