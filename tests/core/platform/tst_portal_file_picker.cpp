/*
 * Drives PortalFilePicker over a private D-Bus daemon against a fake portal. open() sends
 * OpenFile; the fake records the title and options, replies with a request handle and then emits
 * Response on that handle, which the picker turns into one of three signals: accepted, rejected or
 * unavailable. The table test checks that exactly one of them arrives for each kind of answer, and
 * the last test holds the answer back to see what a second open() does.
 */
#include "core/platform/fake_notification_server.h"
#include "core/platform/portal_file_picker.h"

#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// A file chooser portal that answers every OpenFile with a handle and then, like the real one once
// the user has picked, with a Response signal on that handle.
class FakeFileChooserPortal : public QDBusVirtualObject {
public:
    // Follows the portal convention: 0 means the user picked, 1 that the user cancelled, 2 that
    // the dialog ended some other way.
    uint response = 0;
    QStringList uris;
    // When false, the handle is still returned but no Response follows, as if the chooser stayed
    // open.
    bool answer = true;
    QStringList titles;
    QVariantMap lastOptions;

    bool registerOn(QDBusConnection bus)
    {
        m_bus = bus;
        // The object is in place before the name is claimed, so a caller that finds the name also
        // finds the object.
        return bus.registerVirtualObject(u"/org/freedesktop/portal/desktop"_s, this)
            && bus.registerService(u"org.freedesktop.portal.Desktop"_s);
    }
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false tells Qt D-Bus the message was not handled, and the caller gets an error
        // reply.
        if (message.interface() != u"org.freedesktop.portal.FileChooser"_s || message.member() != u"OpenFile"_s)
            return false;
        const QVariantList args = message.arguments();
        // OpenFile takes the parent window, the title and the options, in that order.
        titles << args.value(1).toString();
        lastOptions = qdbus_cast<QVariantMap>(args.value(2));
        // Builds the handle by the portal's rule: the caller's unique name without its colon, dots
        // turned into underscores, then the token from the options. A caller ":1.42" with token
        // "t" gets ".../request/1_42/t". A client can therefore subscribe to the handle before it
        // calls.
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle = u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(
            sender, lastOptions.value(u"handle_token"_s).toString());
        // The reply goes out before the signal, so the picker learns the handle first.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        if (answer) {
            QDBusMessage signal = QDBusMessage::createSignal(handle, u"org.freedesktop.portal.Request"_s, u"Response"_s);
            signal << response << QVariantMap{{u"uris"_s, uris}};
            m_bus.send(signal);
        }
        return true;
    }

private:
    // Not connected to any bus until registerOn() replaces it.
    QDBusConnection m_bus{QString()};
};

class TestPortalFilePicker : public QObject {
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("file");

        QTest::newRow("picked") << true << 0u << QStringList{u"file:///home/u/shot.png"_s} << u"accepted"_s
                                << u"/home/u/shot.png"_s;
        QTest::newRow("cancelled") << true << 1u << QStringList{} << u"rejected"_s << QString();
        QTest::newRow("portal failed") << true << 2u << QStringList{} << u"rejected"_s << QString();
        // The portal reports success here, but a web address has no local path, so the picker must
        // treat it as a rejection.
        QTest::newRow("no local file") << true << 0u << QStringList{u"https://example.org/x"_s} << u"rejected"_s
                                       << QString();
        // Nobody owns the portal name on this bus, so the response and uris columns are not used.
        QTest::newRow("no portal") << false << 0u << QStringList{} << u"unavailable"_s << QString();
    }
    void answers()
    {
        QFETCH(bool, portal);
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        QFETCH(QString, outcome);
        QFETCH(QString, file);

        PrivateBus bus;
        QVERIFY(bus.isUp());
        FakeFileChooserPortal fake;
        fake.response = response;
        fake.uris = uris;
        if (portal)
            QVERIFY(fake.registerOn(bus.connect(u"portal"_s)));

        PortalFilePicker picker;
        picker.setBus(bus.connect(u"client"_s));
        picker.setTitle(u"Attach a file"_s);
        QSignalSpy accepted(&picker, &PortalFilePicker::accepted);
        QSignalSpy rejected(&picker, &PortalFilePicker::rejected);
        QSignalSpy unavailable(&picker, &PortalFilePicker::unavailable);

        picker.open();
        // Counts all three signals together, so a wrong outcome ends the wait at once and shows up
        // in the comparisons below.
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size() + rejected.size() + unavailable.size(), 1, 8000);
        QTest::qWait(50); // nothing more arrives for the same request
        QCOMPARE(accepted.size() + rejected.size() + unavailable.size(), 1);
        QCOMPARE(outcome == u"accepted"_s, accepted.size() == 1);
        QCOMPARE(outcome == u"rejected"_s, rejected.size() == 1);
        QCOMPARE(outcome == u"unavailable"_s, unavailable.size() == 1);
        if (!file.isEmpty())
            QCOMPARE(accepted.first().first().value<QList<QUrl>>(), QList<QUrl>{QUrl::fromLocalFile(file)});
        // The picker must be free again after every outcome, or the next open() would be ignored.
        QVERIFY(!picker.busy());
        if (portal) {
            QCOMPARE(fake.titles, QStringList{u"Attach a file"_s});
            QCOMPARE(fake.lastOptions.value(u"multiple"_s).toBool(), false);
        }
    }

    // A second click while the chooser is up must not stack a second dialog.
    void oneDialogAtATime()
    {
        PrivateBus bus;
        QVERIFY(bus.isUp());
        FakeFileChooserPortal fake;
        fake.answer = false;
        QVERIFY(fake.registerOn(bus.connect(u"portal"_s)));
        PortalFilePicker picker;
        picker.setBus(bus.connect(u"client"_s));
        picker.open();
        // Waits until the first request has reached the portal, so the second open() meets a
        // dialog that is already up.
        QTRY_COMPARE(fake.titles.size(), 1);
        QVERIFY(picker.busy());
        picker.open();
        // Allows a second OpenFile time to cross the bus. Comparing at once would pass even if one
        // had been sent.
        QTest::qWait(200);
        QCOMPARE(fake.titles.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPortalFilePicker)
#include "tst_portal_file_picker.moc"
