// The signed-in window driven from the keyboard alone: where the keyboard starts, F6 and Shift+F6
// between the regions, arrows and Enter inside the rail and the channel tree; and what a screen reader
// finds on every button of the window.
#include "features/shell/signed_in_view.h"

#include <QAccessible>

namespace {

const QByteArray kHistory =
    R"({"messages":[{"id":"m1","channel_id":"c1","author_id":"u2","author_username":"bob","content":"hello",)"
    R"("type":"defaultMsg","attachments":[],"reactions":[],"pinned":false,"created_at":"2026-01-01T10:00:00Z"}],)"
    R"("has_more":false})";
const QByteArray kConversations =
    R"({"dms":[{"id":"d1","name":"Bob","type":1,"members":[{"user_id":"u1","username":"ada"},)"
    R"({"user_id":"u2","username":"bob","status":1}]}]})";
const QByteArray kMembers =
    R"({"members":[{"user_id":"u1","username":"ada","status":1},{"user_id":"u2","username":"bob","status":0}]})";

// The focused item by its name, or that of the nearest named item around it (a list passes the
// keyboard on to its current row).
QString focusedName(const QQuickWindow &window)
{
    for (const QQuickItem *item = window.activeFocusItem(); item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return u"<none>"_s;
}

// A key written as Qt's portable text ("Shift+F6"), pressed on the window.
void press(QQuickWindow &window, const QString &key)
{
    const QKeyCombination combination = QKeySequence::fromString(key, QKeySequence::PortableText)[0];
    QTest::keyClick(&window, combination.key(), combination.keyboardModifiers());
}

void collect(QQuickItem *item, QList<QQuickItem *> &into)
{
    if (!item->isVisible())
        return;
    into.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, into);
}

} // namespace

class TestKeyboardRegions : public QObject {
    Q_OBJECT

    static void addAnswers(SignedInView &v)
    {
        v.answers.insert(u"GET /api/channels/c1/messages"_s, {200, kHistory});
        v.answers.insert(u"GET /api/servers/s1/members"_s, {200, kMembers});
    }
    // Signed in with the server open; in its channel when `location` says so, with its history
    // and members shown.
    static bool arrive(SignedInView &v, const QString &location)
    {
        if (!v.openServer())
            return false;
        if (location == u"/home"_s)
            return true;
        v.router()->go(location);
        const bool shown = QTest::qWaitFor([&] {
            return v.find(u"composerField"_s) && v.find(u"composerField"_s)->hasActiveFocus()
                   && v.find(u"messageList"_s) && v.find(u"messageList"_s)->isVisible()
                   && v.find(u"memberName"_s);
        });
        if (!shown)
            qWarning() << "channel page not ready; focus on" << focusedName(v.window);
        return shown;
    }

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    // Nothing is focused before the keyboard is used: after sign-in it starts on the rail's
    // current entry, and the empty page can be left with F6.
    void firstFocusIsOnTheRail()
    {
        SignedInView v;
        QTRY_COMPARE(v.router()->location(), u"/home"_s);
        QTRY_COMPARE(focusedName(v.window), u"directMessagesIcon"_s);
        QVERIFY(v.find(u"focusHalo"_s));
    }

    void keyboardPath_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("focused");

        // Starting on the selected server of the rail.
        QTest::newRow("rail: down") << u"/home"_s << QStringList{u"Down"_s} << u"addServerIcon"_s;
        QTest::newRow("rail: up") << u"/home"_s << QStringList{u"Up"_s} << u"directMessagesIcon"_s;
        QTest::newRow("rail: up stops at the top")
            << u"/home"_s << QStringList{u"Up"_s, u"Up"_s, u"Up"_s} << u"directMessagesIcon"_s;
        QTest::newRow("rail: tab") << u"/home"_s << QStringList{u"Tab"_s} << u"addServerIcon"_s;
        QTest::newRow("rail: tab past the end wraps to the top, not into the next pane")
            << u"/home"_s << QStringList{u"Tab"_s, u"Tab"_s, u"Tab"_s} << u"directMessagesIcon"_s;
        QTest::newRow("rail: shift+tab at the top wraps to the end")
            << u"/home"_s << QStringList{u"Up"_s, u"Shift+Tab"_s} << u"railAvatar"_s;
        QTest::newRow("channel list: tab past the last channel wraps to the header")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Tab"_s} << u"serverHeader"_s;
        QTest::newRow("F6: channel list") << u"/home"_s << QStringList{u"F6"_s} << u"serverHeader"_s;
        QTest::newRow("channel list: down to the category")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s} << u"categorySection-k1"_s;
        QTest::newRow("channel list: down to its create button")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s, u"Down"_s} << u"createChannelButton"_s;
        QTest::newRow("channel list: down to the channel")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s, u"Down"_s, u"Down"_s} << u"channelTile-c1"_s;
        QTest::newRow("channel list: down stops at the end")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Down"_s} << u"channelTile-c1"_s;
        QTest::newRow("channel list: enter opens the channel, the composer takes the keyboard")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Return"_s} << u"composerField"_s;
        QTest::newRow("channel list: space opens it too")
            << u"/home"_s << QStringList{u"F6"_s, u"Down"_s, u"Down"_s, u"Down"_s, u"Space"_s} << u"composerField"_s;
        QTest::newRow("home: F6 twice comes back to the rail")
            << u"/home"_s << QStringList{u"F6"_s, u"F6"_s} << u"serverIcon-s1"_s;
        QTest::newRow("home: shift+F6 goes round backwards") << u"/home"_s << QStringList{u"Shift+F6"_s} << u"serverHeader"_s;

        // Starting in a channel's composer.
        QTest::newRow("channel: F6 to the members") << u"/channel/c1"_s << QStringList{u"F6"_s} << u"memberTile-u1"_s;
        QTest::newRow("channel: F6 round to the rail")
            << u"/channel/c1"_s << QStringList{u"F6"_s, u"F6"_s} << u"serverIcon-s1"_s;
        QTest::newRow("channel: F6 thrice to the open channel")
            << u"/channel/c1"_s << QStringList{u"F6"_s, u"F6"_s, u"F6"_s} << u"channelTile-c1"_s;
        QTest::newRow("channel: F6 four times to the messages")
            << u"/channel/c1"_s << QStringList{u"F6"_s, u"F6"_s, u"F6"_s, u"F6"_s} << u"messageList"_s;
        QTest::newRow("channel: F6 five times back to the composer")
            << u"/channel/c1"_s << QStringList(5, u"F6"_s) << u"composerField"_s;
        QTest::newRow("channel: shift+tab stays in the composer")
            << u"/channel/c1"_s << QStringList{u"Shift+Tab"_s} << u"attachButton"_s;
        QTest::newRow("channel: shift+tab past the composer's start wraps to its end")
            << u"/channel/c1"_s << QStringList{u"Shift+Tab"_s, u"Shift+Tab"_s} << u"emojiButton"_s;
        QTest::newRow("channel: shift+F6 to the messages") << u"/channel/c1"_s << QStringList{u"Shift+F6"_s} << u"messageList"_s;
        QTest::newRow("channel: shift+F6 twice to the channel list")
            << u"/channel/c1"_s << QStringList{u"Shift+F6"_s, u"Shift+F6"_s} << u"channelTile-c1"_s;
    }
    void keyboardPath()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, keys);
        QFETCH(QString, focused);

        SignedInView v;
        addAnswers(v);
        QVERIFY(arrive(v, location));
        if (location == u"/home"_s) {
            // The rail's selected server has the keyboard.
            v.find(u"serverIcon-s1"_s)->forceActiveFocus();
        }
        for (const QString &key : std::as_const(keys)) {
            press(v.window, key);
            QTest::qWait(20);
        }
        QTRY_COMPARE(focusedName(v.window), focused);
        // What has the keyboard shows it.
        const QQuickItem *item = v.window.activeFocusItem();
        QVERIFY(item);
        // The halo sits beside the focused item (a child of an ancestor) or inside it (a
        // button draws it in its background).
        const auto isHalo = [](const QQuickItem *candidate) {
            return (candidate->objectName() == u"focusHalo"_s || candidate->objectName() == u"listHalo"_s)
                   && candidate->isVisible();
        };
        bool halo = false;
        for (const QQuickItem *p = item; p && !halo; p = p->parentItem()) {
            for (const QQuickItem *child : p->childItems())
                halo = halo || isHalo(child);
        }
        QList<QQuickItem *> inside;
        collect(const_cast<QQuickItem *>(item), inside);
        for (const QQuickItem *descendant : std::as_const(inside))
            halo = halo || isHalo(descendant);
        QVERIFY2(halo || focused == u"composerField"_s, qPrintable(focused));
    }

    // Without a server the sidebar lists the conversations: F6 reaches it, Tab and the arrows walk
    // it, Enter opens a conversation with the keyboard in its composer.
    void conversationsFromTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("location");
        QTest::newRow("F6: the sidebar's first button") << QStringList{u"F6"_s} << u"newDmButton"_s << u"/home"_s;
        QTest::newRow("tab to Friends") << QStringList{u"F6"_s, u"Tab"_s} << u"friendsNavRow"_s << u"/home"_s;
        QTest::newRow("down to the conversation")
            << QStringList{u"F6"_s, u"Tab"_s, u"Down"_s} << u"dmTile-d1"_s << u"/home"_s;
        QTest::newRow("down stops at the end")
            << QStringList{u"F6"_s, u"Tab"_s, u"Down"_s, u"Down"_s} << u"dmTile-d1"_s << u"/home"_s;
        QTest::newRow("up goes back to Friends")
            << QStringList{u"F6"_s, u"Tab"_s, u"Down"_s, u"Up"_s} << u"friendsNavRow"_s << u"/home"_s;
        QTest::newRow("enter on Friends opens the friends page, which takes the keyboard")
            << QStringList{u"F6"_s, u"Tab"_s, u"Return"_s} << u"segment-all"_s << u"/friends"_s;
        QTest::newRow("enter opens the conversation")
            << QStringList{u"F6"_s, u"Tab"_s, u"Down"_s, u"Return"_s} << u"composerField"_s << u"/dm/d1"_s;
        QTest::newRow("space opens it too")
            << QStringList{u"F6"_s, u"Tab"_s, u"Down"_s, u"Space"_s} << u"composerField"_s << u"/dm/d1"_s;
    }
    void conversationsFromTheKeyboard()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, focused);
        QFETCH(QString, location);
        SignedInView v;
        v.answers.insert(u"GET /api/dms"_s, {200, kConversations});
        v.answers.insert(u"GET /api/channels/d1/messages"_s, {200, kHistory});
        QTRY_COMPARE(v.router()->location(), u"/home"_s);
        QTRY_VERIFY(v.find(u"dmTile-d1"_s) && v.find(u"dmTile-d1"_s)->isVisible());
        QTRY_COMPARE(focusedName(v.window), u"directMessagesIcon"_s);
        for (const QString &key : std::as_const(keys)) {
            press(v.window, key);
            QTest::qWait(20);
        }
        QTRY_COMPARE(focusedName(v.window), focused);
        QTRY_COMPARE(v.router()->location(), location);
        if (location == u"/dm/d1"_s) {
            // The open conversation is marked for a screen reader.
            QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(v.find(u"dmTile-d1"_s));
            QVERIFY(tile && tile->state().checked && tile->state().selected);
        }
    }

    // "Add friend" on the friends page opens "Find Users" with the keyboard in its field; Escape
    // closes it and gives the keyboard back to the button.
    void findUsersTakesAndGivesBackTheKeyboard()
    {
        SignedInView v;
        QTRY_COMPARE(v.router()->location(), u"/home"_s);
        QTRY_COMPARE(focusedName(v.window), u"directMessagesIcon"_s);
        v.router()->go(u"/friends"_s);
        QTRY_COMPARE(focusedName(v.window), u"segment-all"_s);
        v.find(u"findUsersButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusedName(v.window), u"findUsersButton"_s);
        press(v.window, u"Space"_s);
        QTRY_COMPARE(focusedName(v.window), u"userSearchField"_s);
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(v.find(u"userSearchField"_s));
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), u"Search by username"_s);
        press(v.window, u"Escape"_s);
        QTRY_COMPARE(focusedName(v.window), u"findUsersButton"_s);
    }

    // Left and Right fold and unfold a category from the keyboard; its state is told to a screen reader.
    void categoriesFoldFromTheKeyboard()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        QQuickItem *section = v.find(u"categorySection-k1"_s);
        QVERIFY(section);
        section->forceActiveFocus();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(section);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Description), u"expanded"_s);

        press(v.window, u"Left"_s);
        QTRY_VERIFY(!v.find(u"channelRow-c1"_s));
        QVERIFY(!section->property("expanded").toBool());
        QCOMPARE(iface->text(QAccessible::Description), u"collapsed"_s);
        QCOMPARE(focusedName(v.window), u"categorySection-k1"_s);
        press(v.window, u"Right"_s);
        QTRY_VERIFY(v.find(u"channelRow-c1"_s));
        QVERIFY(section->property("expanded").toBool());
    }

    // A dialog opened from the keyboard takes it, and Escape gives it back to where it was.
    void escapeGivesTheKeyboardBack()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        QQuickItem *create = v.find(u"createChannelButton"_s);
        QVERIFY(create);
        create->forceActiveFocus();
        press(v.window, u"Return"_s);
        QTRY_VERIFY(v.window.activeFocusItem() && v.window.activeFocusItem() != create
                    && !v.find(u"channelTree"_s)->isAncestorOf(v.window.activeFocusItem()));
        press(v.window, u"Escape"_s);
        QTRY_COMPARE(focusedName(v.window), u"createChannelButton"_s);
    }

    // The open server and channel are marked for a screen reader; the channel's name tells its
    // unread count; the create button names its category.
    void currentPlacesAreMarked()
    {
        SignedInView v;
        addAnswers(v);
        QVERIFY(arrive(v, u"/channel/c1"_s));
        for (const QString &name : {u"serverIcon-s1"_s, u"channelTile-c1"_s}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(v.find(name));
            QVERIFY2(iface, qPrintable(name));
            QVERIFY2(iface->state().checked, qPrintable(name));
            QVERIFY2(iface->state().selected, qPrintable(name));
        }
        QAccessibleInterface *dm = QAccessible::queryAccessibleInterface(v.find(u"directMessagesIcon"_s));
        QVERIFY(dm && !dm->state().checked);
        QAccessibleInterface *create = QAccessible::queryAccessibleInterface(v.find(u"createChannelButton"_s));
        QVERIFY(create);
        QCOMPARE(create->text(QAccessible::Name), u"Create Channel in TEXT CHANNELS"_s);
    }

    // Every button a screen reader finds in the signed-in window has a name, and no name or
    // description reads "undefined".
    void everyButtonHasAName_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("home") << u"/home"_s;
        QTest::newRow("channel") << u"/channel/c1"_s;
        QTest::newRow("conversations") << u"/dm/d1"_s;
    }
    void everyButtonHasAName()
    {
        QFETCH(QString, location);
        SignedInView v;
        addAnswers(v);
        if (location.startsWith(u"/dm/"_s)) {
            // No server: the conversations and the conversation page.
            v.answers.insert(u"GET /api/dms"_s, {200, kConversations});
            v.answers.insert(u"GET /api/channels/d1/messages"_s, {200, kHistory});
            QTRY_COMPARE(v.router()->location(), u"/home"_s);
            v.router()->go(location);
            QTRY_VERIFY(v.find(u"dmTile-d1"_s) && v.find(u"composerField"_s));
        } else {
            QVERIFY(arrive(v, location));
        }

        QList<QQuickItem *> items;
        collect(v.window.contentItem(), items);
        int buttons = 0;
        QStringList faults;
        for (QQuickItem *item : std::as_const(items)) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
            if (!iface || iface->state().invisible)
                continue;
            const QString name = iface->text(QAccessible::Name);
            const QString description = iface->text(QAccessible::Description);
            const QString where = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                                : item->objectName();
            if (iface->role() == QAccessible::Button) {
                ++buttons;
                if (name.trimmed().isEmpty())
                    faults << where + u": button without a name"_s;
            }
            if (name.contains(u"undefined"_s) || description.contains(u"undefined"_s))
                faults << where + u": "_s + name + u" / "_s + description;
        }
        QVERIFY(buttons > 5);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestKeyboardRegions)
#include "tst_keyboard_regions.moc"
