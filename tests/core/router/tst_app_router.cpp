/*
 * Tests the router in two layers. The static functions redirect() and match() are checked by
 * tables: the first decides from a location and the login state whether to go elsewhere, the
 * second turns a location into a route name, key and parameters. The remaining tests use a router
 * object, where go() and setLoggedIn() apply such a rule until it has no more to say, and where
 * settings can be laid over the page that was open.
 */
#include "core/router/app_router.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestAppRouter : public QObject {
    Q_OBJECT

private slots:
    void redirect_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("expected"); // empty: stays
        QTest::newRow("signed out on a channel") << u"/channel/c1"_s << false << u"/auth/login"_s;
        QTest::newRow("signed out at home") << u"/home"_s << false << u"/auth/login"_s;
        QTest::newRow("signed out on settings") << u"/settings"_s << false << u"/auth/login"_s;
        QTest::newRow("signed out on register") << u"/auth/register"_s << false << QString();
        QTest::newRow("signed out on forgot") << u"/auth/forgot-password"_s << false << QString();
        QTest::newRow("signed in on register") << u"/auth/register"_s << true << u"/home"_s;
        QTest::newRow("signed in on login") << u"/auth/login"_s << true << u"/home"_s;
        QTest::newRow("signed in on a channel") << u"/channel/c1"_s << true << QString();
    }
    void redirect()
    {
        QFETCH(QString, location);
        QFETCH(bool, loggedIn);
        QFETCH(QString, expected);
        // No redirect and a redirect to an empty string look the same here, which is enough since
        // no row expects an empty target.
        QCOMPARE(AppRouter::redirect(location, loggedIn).value_or(QString()), expected);
    }

    void match_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("inShell");
        QTest::newRow("home") << u"/home"_s << u"home"_s << u"home"_s << true;
        // The key carries the id, so two channels share the route name but differ in their key.
        QTest::newRow("channel") << u"/channel/abc"_s << u"channel"_s << u"channel-abc"_s << true;
        QTest::newRow("dm") << u"/dm/d9"_s << u"dm"_s << u"dm-d9"_s << true;
        QTest::newRow("pulls") << u"/server/s1/pulls"_s << u"pulls"_s << u"pulls-s1"_s << true;
        QTest::newRow("friends") << u"/friends"_s << u"friends"_s << u"friends"_s << true;
        // Settings and login are known routes that lie outside the shell, so inShell is false
        // although they match.
        QTest::newRow("settings over the shell") << u"/settings"_s << u"settings"_s << u"settings"_s << false;
        QTest::newRow("login") << u"/auth/login"_s << u"login"_s << u"login"_s << false;
        QTest::newRow("unknown") << u"/nowhere"_s << QString() << QString() << false;
        // An empty id is no match, rather than a channel with an empty key part.
        QTest::newRow("channel without id") << u"/channel/"_s << QString() << QString() << false;
    }
    void match()
    {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(bool, inShell);
        const auto m = AppRouter::match(location);
        // An empty name in the table means that no route may be found. The other columns are then
        // not compared.
        QCOMPARE(m.has_value(), !name.isEmpty());
        if (m) {
            QCOMPARE(m->name, name);
            QCOMPARE(m->key, key);
            QCOMPARE(m->inShell, inShell);
        }
    }

    void startsOnLoginWhenSignedOutAndMovesHomeOnSignIn()
    {
        AppRouter router;
        QCOMPARE(router.location(), u"/auth/login"_s);
        // Signed out, go() may either refuse or report success, as long as success means it landed
        // on the login page.
        QVERIFY(!router.go(u"/channel/c1"_s) || router.location() == u"/auth/login"_s);
        // Changing the login state moves the router by itself, with no go() in between.
        router.setLoggedIn(true);
        QCOMPARE(router.location(), u"/home"_s);
        router.go(u"/channel/c1"_s);
        QCOMPARE(router.route().params.value(u"channelId"_s).toString(), u"c1"_s);
        // The session ends while a channel is open.
        router.setLoggedIn(false);
        QCOMPARE(router.location(), u"/auth/login"_s);
    }

    void settingsOpenAndClose()
    {
        AppRouter router;
        router.setLoggedIn(true);
        router.go(u"/friends"_s);
        openSettings(router);
        QCOMPARE(router.location(), u"/settings"_s);
        openSettings(router); // already there: nothing stacks
        // One close is enough after two opens, which shows that the second open added no entry.
        closeSettings(router);
        QCOMPARE(router.location(), u"/friends"_s);
        // Nothing underneath: home.
        router.go(u"/settings"_s);
        // go() put settings in place of the earlier page instead of on top of it, so there is
        // nothing to return to.
        closeSettings(router);
        QCOMPARE(router.location(), u"/home"_s);
    }

    void redirectLoopsStopAtTheLimit()
    {
        AppRouter router;
        int calls = 0;
        // Sends /a to /b and everything else to /a, so it never settles.
        router.setRedirectRule([&calls](const QString &location, bool) -> std::optional<QString> {
            ++calls;
            return location == u"/a"_s ? u"/b"_s : u"/a"_s;
        });
        const QString before = router.location();
        // Installing the rule may already have run it, so counting starts anew for the go() below.
        calls = 0;
        QVERIFY(!router.go(u"/a"_s));
        // A navigation that is given up leaves the router where it was.
        QCOMPARE(router.location(), before);
        // The rule is asked once for the requested location and once for each redirect followed.
        QCOMPARE(calls, AppRouter::kMaxRedirects + 1);

        // A chain of exactly five redirects still arrives.
        router.setRedirectRule([](const QString &location, bool) -> std::optional<QString> {
            // Reads the number after the slash: /0 leads to /1 and so on up to /5, where the rule
            // returns nothing. That is five redirects and six calls.
            const int n = location.mid(1).toInt();
            if (n >= 5)
                return std::nullopt;
            return u"/"_s + QString::number(n + 1);
        });
        QVERIFY(router.go(u"/0"_s));
        QCOMPARE(router.location(), u"/5"_s);
    }
};

QTEST_GUILESS_MAIN(TestAppRouter)
#include "tst_app_router.moc"
