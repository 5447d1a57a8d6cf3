// The signed-in application inside the whole root view, against a scripted backend: the user panel,
// the server menu's status dialog, the settings route and adding a server, as a user meets them.
#include "features/shell/signed_in_view.h"

// Each test builds its own `SignedInView`, so scripted answers and request counts start afresh.
// `openServer()` has to succeed before anything else is driven.
class TestShellRoot : public QObject {
    Q_OBJECT

private slots:
    void refusedStatusGoesBackToTheBackendsOwn()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        // The refusal has to be scripted before the choice is made, since choosing is what sends
        // the PATCH.
        v.answers[u"PATCH /api/users/me"_s] = {500, R"({"error":"boom"})"};
        QObject *panel = v.find<QObject>(u"userPanel"_s);
        QVERIFY(panel);
        // The method is looked up by name and argument type at run time, so a mismatch would not
        // fail the build; it would surface in the label comparison below. The call runs directly
        // on this thread, which lets that comparison go without waiting.
        QMetaObject::invokeMethod(panel, "choose", Q_ARG(QVariant, 3));
        // Shown at once, through the session's own user.
        QCOMPARE(v.text(u"statusLabel"_s), u"Do Not Disturb"_s);
        QCOMPARE(v.container->auth()->currentUser()->status, UserStatus::dnd);
        QTRY_COMPARE(v.requests(u"PATCH"_s, u"/api/users/me"_s), 1);
        QCOMPARE(v.lastBody(u"PATCH"_s, u"/api/users/me"_s), QByteArray(R"({"status":3})"));
        // The refusal reads the user back: the backend still says online.
        QTRY_COMPARE(v.requests(u"GET"_s, u"/api/users/me"_s), 2);
        // Waited for, because the second GET being counted does not mean its answer has reached
        // the label yet.
        QTRY_COMPARE(v.text(u"statusLabel"_s), u"Online"_s);
        QCOMPARE(v.container->auth()->currentUser()->status, UserStatus::online);
    }

    void acceptedStatusStays()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        QMetaObject::invokeMethod(v.find<QObject>(u"userPanel"_s), "choose", Q_ARG(QVariant, 2));
        QCOMPARE(v.text(u"statusLabel"_s), u"Idle"_s);
        QTRY_COMPARE(v.requests(u"PATCH"_s, u"/api/users/me"_s), 1);
        // Leaves time for an unwanted second read to show up. The count must stay at 1, whereas
        // the refused change above brings it to 2.
        QTest::qWait(100);
        QCOMPARE(v.requests(u"GET"_s, u"/api/users/me"_s), 1);
        QCOMPARE(v.text(u"statusLabel"_s), u"Idle"_s);
    }

    void serviceStatusIsAskedForWhenItsDialogOpens()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        // The server header (with the menu that offers the dialog) is built and shown.
        QVERIFY(v.find<QObject>(u"serverMenu"_s));
        // That nothing is sent cannot be polled for: a count of 0 would pass at once. The pause
        // gives a premature request the chance to appear.
        QTest::qWait(200);
        QCOMPARE(v.requests(u"GET"_s, u"/api/status"_s), 0);
        QObject *dialog = v.find<QObject>(u"serverStatusDialog"_s);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_COMPARE(dialog->property("loadState").toString(), u"data"_s);
        QCOMPARE(v.requests(u"GET"_s, u"/api/status"_s), 1);
        QCOMPARE(v.text(u"statusHeadline"_s), u"All systems operational"_s);
    }

    void settingsRouteLeadsBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("esc chip") << u"chip"_s;
        QTest::newRow("Escape after a click on the page") << u"click, escape"_s;
    }
    void settingsRouteLeadsBack()
    {
        QFETCH(QString, way);
        SignedInView v;
        QVERIFY(v.openServer());
        // Gives the settings page a place to return to; the last location check expects exactly
        // this channel.
        v.router()->go(u"/channel/c1"_s);
        v.router()->openSettings();
        // Asked twice, it is still one page over the channel.
        v.router()->openSettings();
        QTRY_VERIFY(v.find(u"settingsShell"_s));
        QQuickItem *page = v.find(u"settingsShell"_s);
        QTRY_VERIFY(page->hasActiveFocus());
        // The row's text steers both branches: "click, escape" clicks and then presses Escape,
        // "escape" only presses the key, and "chip" falls through to the mouse click on the
        // button.
        if (way.startsWith(u"click"_s)) {
            QTest::mouseClick(&window(v), Qt::LeftButton, {}, QPoint(900, 400));
            // The click must leave the focus with the page, as the Escape that follows is a key
            // press sent to the window.
            QVERIFY(page->hasActiveFocus());
        }
        if (way.endsWith(u"escape"_s)) {
            v.key(Qt::Key_Escape);
        } else {
            QQuickItem *chip = v.find(u"closeSettingsButton"_s);
            QVERIFY(chip && chip->isVisible());
            // `mouseClick` takes window coordinates, so the chip's centre is mapped out of its own
            // coordinate system first.
            const QPointF centre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2));
            QTest::mouseClick(&window(v), Qt::LeftButton, {}, centre.toPoint());
        }
        QTRY_COMPARE(v.router()->location(), u"/channel/c1"_s);
        QTRY_VERIFY(!v.find(u"settingsShell"_s));
    }

    void logOutFromTheUserPanel_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void logOutFromTheUserPanel()
    {
        QFETCH(bool, confirmed);
        SignedInView v;
        QVERIFY(v.openServer());
        QStringList asked;
        // The reply is arranged before the item is triggered, so that it is ready when the
        // question comes. `asked` receives the question's texts and must outlive it.
        v.answerNextConfirmation(confirmed, &asked);
        QObject *item = v.find<QObject>(u"logOutItem"_s);
        QVERIFY(item);
        QCOMPARE(item->property("text").toString(), u"Log out"_s);
        QMetaObject::invokeMethod(v.find<QObject>(u"statusMenu"_s), "open");
        // Emits the item's signal by name, which stands in for a click on the menu entry.
        QMetaObject::invokeMethod(item, "triggered");
        QTRY_VERIFY(!asked.isEmpty());
        // Title, message and confirm label, in that order. The extra parentheses keep the commas
        // of the braced list from splitting the macro's arguments.
        QCOMPARE(asked, (QStringList{u"Log out?"_s, u"You will need to sign in again to use Ostrel."_s, u"Log out"_s}));
        if (confirmed) {
            QTRY_COMPARE(v.router()->location(), u"/auth/login"_s);
            QCOMPARE(v.requests(u"POST"_s, u"/api/auth/logout"_s), 1);
            // Logging out must also clear the stored tokens, not just change the page.
            QVERIFY(!awaitTask(v.container->tokenStorage().hasTokens()));
        } else {
            // Cancelling should change nothing, so a short pause comes before checking that no
            // logout was sent and the location is the same.
            QTest::qWait(100);
            QCOMPARE(v.requests(u"POST"_s, u"/api/auth/logout"_s), 0);
            QCOMPARE(v.router()->location(), u"/home"_s);
        }
    }

    // The same question and result as from the user panel, reached here by a real click on the
    // settings page's button.
    void settingsOfferLogOut()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        v.router()->openSettings();
        QTRY_VERIFY(v.find(u"logOutButton"_s));
        QStringList asked;
        v.answerNextConfirmation(true, &asked);
        QQuickItem *button = v.find(u"logOutButton"_s);
        QTest::mouseClick(&window(v), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // `value(0)` gives an empty string while the list is still empty, so polling before the
        // question arrives is harmless.
        QTRY_COMPARE(asked.value(0), u"Log out?"_s);
        QTRY_COMPARE(v.router()->location(), u"/auth/login"_s);
        QCOMPARE(v.requests(u"POST"_s, u"/api/auth/logout"_s), 1);
    }

    void createdServerIsOpened()
    {
        SignedInView v;
        QVERIFY(v.openServer());
        // Starts inside a channel, so that ending at /home proves the new server was opened and
        // the old channel left.
        v.router()->go(u"/channel/c1"_s);
        QObject *dialog = v.find<QObject>(u"addServerDialog"_s);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The surrounding spaces are deliberate: the request body checked below carries "Night
        // Shift" without them.
        v.find<QObject>(u"serverNameField"_s)->setProperty("text", u"  Night Shift "_s);
        QMetaObject::invokeMethod(v.find<QObject>(u"addServerChoice"_s), "create");
        QTRY_COMPARE(v.session()->selectedServerId(), u"s2"_s);
        QCOMPARE(v.router()->location(), u"/home"_s);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(v.lastBody(u"POST"_s, u"/api/servers"_s), QByteArray(R"({"name":"Night Shift"})"));
        // Its icon is in the rail, selected.
        QTRY_VERIFY(v.find(u"serverIcon-s2"_s));
        QVERIFY(v.find(u"serverIcon-s2"_s)->property("selected").toBool());
    }

private:
    // Gives the mouse helpers the view's own window; the reference is valid only as long as `v`
    // lives.
    static QQuickWindow &window(SignedInView &v) { return v.window; }
};

QTEST_MAIN(TestShellRoot)
#include "tst_shell_root.moc"
