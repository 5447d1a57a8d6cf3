// The window-wide chords sent as key events to the signed-in window, and the command palette
// driven from the keyboard.
#include "core/layout/pane_layout_provider.h"
#include "features/command_palette/domain/command_palette_module.h"
#include "features/shell/signed_in_view.h"

#include <QAccessible>

namespace {

// Adjacent literals join into one JSON text. The channels run c1, c2, c3 across two categories,
// the last one being a voice channel, and the wrap rows in chord_data() depend on that order.
const QByteArray kThreeChannels =
    R"({"categories":[{"id":"k1","server_id":"s1","name":"Text","channels":[)"
    R"({"id":"c1","server_id":"s1","name":"general","type":"text","created_at":"2024-03-01T10:00:00Z"},)"
    R"({"id":"c2","server_id":"s1","name":"random","type":"text","created_at":"2024-03-01T10:00:00Z"}]},)"
    R"({"id":"k2","server_id":"s1","name":"Voice","channels":[)"
    R"({"id":"c3","server_id":"s1","name":"lounge","type":"voice","created_at":"2024-03-01T10:00:00Z"}]}]})";
const QByteArray kEmptyHistory = R"({"messages":[],"has_more":false})";

// Sends the press and the release of the first key combination in the text, so chord must not be
// empty. Plain keys such as "Return" work as well as chords.
void press(QQuickWindow &window, const QString &chord)
{
    const QKeyCombination c = QKeySequence::fromString(chord, QKeySequence::PortableText)[0];
    QTest::keyClick(&window, c.key(), c.keyboardModifiers());
}

// The keys go to the window and not to a field, so the receiver is whatever has the focus; the
// caller has to wait for that focus first.
void type(QQuickWindow &window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
}

// What a chord can change, to tell "did exactly this" from "did nothing".
struct Snapshot {
    QString location;
    bool sidebarCollapsed;
    bool membersVisible;
    QString selected;
    QStringList open;
    // The default compares all members, and open in order, so a chord with an extra side effect
    // never equals the wanted state. A member added here also needs its own QCOMPARE in chord().
    bool operator==(const Snapshot &) const = default;
};

// The channel screens' search dialogs, found through the screens that hold them.
void searchDialogs(QQuickItem *item, QList<QObject *> &into)
{
    // An item without this property yields an invalid variant, which converts to a null pointer
    // and is skipped.
    if (auto *dialog = item->property("searchDialog").value<QObject *>())
        into << dialog;
    // The walk goes on below an item that had a dialog, so several channel screens side by side
    // each contribute theirs.
    for (QQuickItem *child : item->childItems())
        searchDialogs(child, into);
}

QStringList openPopups(const SignedInView &v)
{
    QStringList open;
    // A Qt Quick popup is visible but not yet "opened" while its transitions run. Asking for
    // either counts it as open from the first frame until it is completely gone.
    const auto isOpen = [](QObject *o) { return o->property("opened").toBool() || o->property("visible").toBool(); };
    // Names come out in a fixed order, palette, sheet, then search dialogs, and once per open
    // object, so two open palettes would give the name twice.
    for (const QString &name : {u"commandPalette"_s, u"shortcutSheet"_s}) {
        for (QObject *o : v.root->findChildren<QObject *>(name)) {
            if (isOpen(o))
                open << name;
        }
    }
    QList<QObject *> dialogs;
    searchDialogs(v.window.contentItem(), dialogs);
    for (QObject *o : dialogs) {
        if (isOpen(o))
            open << u"searchDialog"_s;
    }
    return open;
}

Snapshot snapshot(const SignedInView &v)
{
    // The layout values are looked up by name at run time: a renamed property would read as false
    // here instead of failing to compile.
    PaneLayoutNotifier *panes = v.container->paneLayout();
    return {v.router()->location(), panes->property("sidebarCollapsed").toBool(), panes->property("membersVisible").toBool(),
            v.session()->selectedServerId(), openPopups(v)};
}

} // namespace

class TestShortcutKeys : public QObject {
    Q_OBJECT

    static bool arrive(SignedInView &v, const QString &location, bool keepServer = true)
    {
        // The canned answers are set before openServer() and go(), so they are ready for whatever
        // those two request.
        v.answers.insert(u"GET /api/servers/s1/channels"_s, {200, kThreeChannels});
        for (const char *c : {"c1", "c2", "c3"})
            v.answers.insert(u"GET /api/channels/%1/messages"_s.arg(QLatin1String(c)), {200, kEmptyHistory});
        if (!v.openServer())
            return false;
        // The selection is cleared only after the server was opened, which gives the state "signed
        // in, nothing selected" that the rows with serverSelected false start from.
        if (!keepServer)
            v.session()->setSelectedServerId(QString());
        v.router()->go(location);
        return QTest::qWaitFor([&] { return v.router()->location() == location; });
    }

private slots:
    // Switched on before any window exists, because the title bar test asks a button for its
    // accessible role and name.
    void initTestCase() { QAccessible::setActive(true); }

    void chord_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("serverSelected");
        QTest::addColumn<QString>("chord");
        QTest::addColumn<QString>("expect"); // what changed: "location=…", "sidebar", "members", "open=…", "selected=…", "nothing"

        QTest::newRow("Ctrl+K opens the palette") << u"/home"_s << true << u"Ctrl+K"_s << u"open=commandPalette"_s;
        QTest::newRow("Ctrl+, opens settings") << u"/channel/c1"_s << true << u"Ctrl+,"_s << u"location=/settings"_s;
        QTest::newRow("Ctrl+B toggles the sidebar") << u"/channel/c1"_s << true << u"Ctrl+B"_s << u"sidebar"_s;
        QTest::newRow("Ctrl+Shift+M toggles members") << u"/channel/c1"_s << true << u"Ctrl+Shift+M"_s << u"members"_s;
        QTest::newRow("Ctrl+F searches the channel") << u"/channel/c1"_s << true << u"Ctrl+F"_s << u"open=searchDialog"_s;
        QTest::newRow("Ctrl+F at home does nothing") << u"/home"_s << true << u"Ctrl+F"_s << u"nothing"_s;
        QTest::newRow("Ctrl+/ shows the shortcuts") << u"/home"_s << true << u"Ctrl+/"_s << u"open=shortcutSheet"_s;
        QTest::newRow("Ctrl+Shift+D without voice") << u"/channel/c1"_s << true << u"Ctrl+Shift+D"_s << u"nothing"_s;
        QTest::newRow("Ctrl+Shift+H without voice") << u"/channel/c1"_s << true << u"Ctrl+Shift+H"_s << u"nothing"_s;
        QTest::newRow("Ctrl+Alt+Down: next") << u"/channel/c1"_s << true << u"Ctrl+Alt+Down"_s << u"location=/channel/c2"_s;
        // Going back from c1 leaves the first category and ends at c3 in the last one, so voice
        // channels take part in the cycle.
        QTest::newRow("Ctrl+Alt+Up from the first wraps") << u"/channel/c1"_s << true << u"Ctrl+Alt+Up"_s
                                                          << u"location=/channel/c3"_s;
        QTest::newRow("Ctrl+PgDown from the last wraps") << u"/channel/c3"_s << true << u"Ctrl+PgDown"_s
                                                         << u"location=/channel/c1"_s;
        QTest::newRow("Ctrl+PgUp: previous") << u"/channel/c2"_s << true << u"Ctrl+PgUp"_s << u"location=/channel/c1"_s;
        QTest::newRow("Ctrl+Alt+Down outside the server: first") << u"/friends"_s << true << u"Ctrl+Alt+Down"_s
                                                                 << u"location=/channel/c1"_s;
        QTest::newRow("Ctrl+Alt+Down with no server does nothing") << u"/friends"_s << false << u"Ctrl+Alt+Down"_s
                                                                   << u"nothing"_s;
        // Starts with no server selected, since jumping to one that is already selected would
        // leave that field unchanged.
        QTest::newRow("Ctrl+1 jumps to the first server") << u"/friends"_s << false << u"Ctrl+1"_s << u"selected=s1"_s;
        // The fifth key asks for index 4 while only index 0 exists; the selection has to stay
        // empty.
        QTest::newRow("Ctrl+5 with one server does nothing") << u"/friends"_s << false << u"Ctrl+5"_s << u"nothing"_s;
    }
    void chord()
    {
        QFETCH(QString, from);
        QFETCH(bool, serverSelected);
        QFETCH(QString, chord);
        QFETCH(QString, expect);
        // Takes a snapshot, edits in the one change the row expects, sends the chord and compares
        // all fields. A chord that does the right thing and something else as well therefore fails
        // too.
        SignedInView v;
        QVERIFY(arrive(v, from, serverSelected));
        // Gives the page time to settle, so that late loading is not mistaken for an effect of the
        // chord.
        QTest::qWait(50);
        Snapshot wanted = snapshot(v);
        // The number passed to mid() is the length of the prefix: 9 for "location=" and
        // "selected=", 5 for "open=". A word that fits no branch leaves wanted unchanged and would
        // act like "nothing".
        if (expect.startsWith(u"location="_s))
            wanted.location = expect.mid(9);
        else if (expect == u"sidebar"_s)
            wanted.sidebarCollapsed = !wanted.sidebarCollapsed;
        else if (expect == u"members"_s)
            wanted.membersVisible = !wanted.membersVisible;
        else if (expect.startsWith(u"open="_s))
            wanted.open << expect.mid(5);
        else if (expect.startsWith(u"selected="_s)) {
            // Jumping to a server also leads to the home page, so this one case changes two
            // fields.
            wanted.selected = expect.mid(9);
            wanted.location = u"/home"_s;
        }
        press(v.window, chord);
        // "Nothing" already holds when the key is sent, so waiting for it would end at once; the
        // fixed pause gives an unwanted effect time to appear.
        if (expect == u"nothing"_s)
            QTest::qWait(100);
        else
            (void)QTest::qWaitFor([&] { return snapshot(v) == wanted; }, 3000);
        // The result of the wait is dropped on purpose: the separate comparisons below name the
        // field that differs, which a plain timeout would not.
        const Snapshot got = snapshot(v);
        QCOMPARE(got.location, wanted.location);
        QCOMPARE(got.sidebarCollapsed, wanted.sidebarCollapsed);
        QCOMPARE(got.membersVisible, wanted.membersVisible);
        QCOMPARE(got.selected, wanted.selected);
        QCOMPARE(got.open, wanted.open);
    }

    // Typing filters, arrows wrap, Enter with nothing found keeps the palette open, Enter on an
    // entry closes it and goes there; a second Ctrl+K while it is open shows no second one; Escape
    // gives the keyboard back to where it was.
    void paletteFromTheKeyboard()
    {
        SignedInView v;
        QVERIFY(arrive(v, u"/channel/c1"_s));
        QQuickItem *composer = nullptr;
        // The composer appears with the channel screen, so it is looked up anew on each try. Its
        // focus is the starting point that Escape has to restore at the end.
        QVERIFY(QTest::qWaitFor([&] {
            composer = v.find(u"composerField"_s);
            return composer && composer->hasActiveFocus();
        }));
        press(v.window, u"Ctrl+K"_s);
        QTRY_COMPARE(openPopups(v), QStringList{u"commandPalette"_s});
        press(v.window, u"Ctrl+K"_s);
        QTest::qWait(50);
        // Counts the objects whether open or not, so a second palette that exists but is hidden
        // would be noticed too.
        QCOMPARE(v.root->findChildren<QObject *>(u"commandPalette"_s).size(), 1);
        QObject *palette = v.root->findChild<QObject *>(u"commandPalette"_s);
        // Typing has to wait for this focus, or the first letters would land in the composer.
        QTRY_VERIFY(v.window.activeFocusItem() && v.window.activeFocusItem()->objectName() == u"paletteField"_s);

        type(v.window, "zzq");
        QTRY_COMPARE(palette->property("count").toInt(), 0);
        QCOMPARE(v.text(u"paletteNoMatches"_s), u"No matches for \"zzq\""_s);
        press(v.window, u"Return"_s);
        // Return should change nothing here, so there is no condition to wait for, just a pause
        // before looking.
        QTest::qWait(50);
        QVERIFY(palette->property("opened").toBool());

        // One Backspace for each letter of "zzq", so that the next query starts from an empty
        // field.
        for (int i = 0; i < 3; ++i)
            press(v.window, u"Backspace"_s);
        type(v.window, "o");
        // "o": lounge, the commands with an "o", and the server "Ostrel HQ".
        const int count = palette->property("count").toInt();
        // With a single entry, Up would wrap from 0 to 0 and prove nothing; three or more make the
        // jump to count - 1 visible.
        QVERIFY(count >= 3);
        QCOMPARE(palette->property("selection").toInt(), 0);
        press(v.window, u"Up"_s);
        QCOMPARE(palette->property("selection").toInt(), count - 1);
        press(v.window, u"Down"_s);
        QCOMPARE(palette->property("selection").toInt(), 0);

        // Removes the "o"; otherwise the query would become "orand" and "random" would no longer
        // match.
        for (int i = 0; i < 1; ++i)
            press(v.window, u"Backspace"_s);
        type(v.window, "rand");
        // Return is sent only once the list is down to one entry, so the selected one is certainly
        // "random", channel c2.
        QTRY_COMPARE(palette->property("count").toInt(), 1);
        press(v.window, u"Return"_s);
        QTRY_COMPARE(v.router()->location(), u"/channel/c2"_s);
        // The claim has to be released before the next Ctrl+K, since a request made while the
        // palette counts as open shows nothing.
        QTRY_VERIFY(!CommandPaletteModule::create(nullptr, nullptr)->isPaletteOpen());

        // Escape closes and the keyboard goes back to the composer.
        QTRY_VERIFY(v.find(u"composerField"_s) && v.find(u"composerField"_s)->hasActiveFocus());
        press(v.window, u"Ctrl+K"_s);
        QTRY_COMPARE(openPopups(v), QStringList{u"commandPalette"_s});
        press(v.window, u"Escape"_s);
        QTRY_COMPARE(openPopups(v), QStringList());
        // Looked up by name again, because the pointer from the start belongs to the c1 screen and
        // may not outlive the move to c2.
        QTRY_VERIFY(v.find(u"composerField"_s)->hasActiveFocus());
    }

    // People come from the friend list and the selected server's members, each person once and
    // the signed-in user never; lists that finish loading while the palette is open show up in it.
    void paletteOffersPeople()
    {
        SignedInView v;
        // Both lists are set before the window is used. u3 is in both of them and must appear
        // once, under the friend entry's display name "Cyra" rather than the member's "cyra".
        v.answers.insert(u"GET /api/friends"_s,
                         {200, R"({"friends":[{"friendship_id":"f1","since":"2024-03-01T10:00:00Z","mutual_servers":1,)"
                               R"("user":{"id":"u3","username":"cyra","display_name":"Cyra","status":1}}]})"});
        v.answers.insert(u"GET /api/servers/s1/members"_s,
                         {200, R"({"members":[{"user_id":"u1","username":"ada","status":1},)"
                               R"({"user_id":"u2","username":"bob","status":0},{"user_id":"u3","username":"cyra","status":1}]})"});
        QVERIFY(arrive(v, u"/home"_s));
        press(v.window, u"Ctrl+K"_s);
        QTRY_COMPARE(openPopups(v), QStringList{u"commandPalette"_s});
        // Asks for the rows again on each call, so the retrying comparison sees people whose list
        // arrives while the palette is already open. Other kinds are filtered out because the rows
        // hold all groups together.
        const auto people = [&] {
            QStringList names;
            for (const QVariant &row : CommandPaletteModule::create(nullptr, nullptr)->resultList()) {
                const QVariantMap map = row.toMap();
                if (map.value(u"kind"_s).toInt() == int(PaletteItemKind::person))
                    names << map.value(u"label"_s).toString();
            }
            return names;
        };
        // Friends come before members. "ada" is missing as the signed-in user, and "bob" shows his
        // username because his entry has no display name.
        QTRY_COMPARE(people(), (QStringList{u"Cyra"_s, u"bob"_s}));
        // "Cyra" has no b and drops out, which shows that people are filtered by the query like
        // other entries.
        type(v.window, "bo");
        QTRY_COMPARE(people(), QStringList{u"bob"_s});
        press(v.window, u"Escape"_s);
    }

    // The title bar's search button opens the palette with the mouse.
    void searchAffordanceOpensThePalette()
    {
        SignedInView v;
        QVERIFY(arrive(v, u"/home"_s));
        QQuickItem *button = v.find(u"searchAffordance"_s);
        QVERIFY(button && button->isVisible());
        // The button is checked the way a screen reader sees it, by role and spoken name, before
        // it is clicked.
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(button);
        QVERIFY(a11y);
        QCOMPARE(a11y->role(), QAccessible::Button);
        QCOMPARE(a11y->text(QAccessible::Name), u"Search or jump to"_s);
        // The centre is mapped from the button's own coordinates to the scene, because
        // mouseClick() expects a position within the window.
        QTest::mouseClick(&v.window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_COMPARE(openPopups(v), QStringList{u"commandPalette"_s});
    }
};

// This test opens real windows and so needs a GUI application object, which the guiless variant of
// the macro does not create.
QTEST_MAIN(TestShortcutKeys)
#include "tst_shortcut_keys.moc"
