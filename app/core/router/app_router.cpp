/*
 * Keeps a stack of locations, the last of which is shown, and derives the route and breadcrumb
 * from it. go and push first run their target through resolve, which applies the redirect rule
 * until it settles, and only then change the stack. commit follows each stack change: it matches
 * the new location and notifies listeners.
 */
#include "core/router/app_router.h"

#include "core/router/breadcrumb.h"

#include <QRegularExpression>
#include <QtDebug>

using namespace Qt::StringLiterals;

AppRouter::AppRouter(QObject *parent)
    : QObject(parent)
{
    // m_loggedIn starts as false, so under the default rule "/home" resolves to "/auth/login",
    // which becomes the first entry.
    const auto first = resolve(kInitialLocation);
    m_stack << first.value_or(kInitialLocation);
    commit();
}

std::optional<QString> AppRouter::redirect(const QString &location, bool loggedIn)
{
    const bool onAuth = location.startsWith("/auth"_L1);
    if (!loggedIn && !onAuth)
        return u"/auth/login"_s;
    if (loggedIn && onAuth)
        return u"/home"_s;
    return std::nullopt;
}

std::optional<RouteMatch> AppRouter::match(const QString &location)
{
    // The query takes no part in matching: "/home?x=1" is matched as "/home".
    const QString path = location.section(u'?', 0, 0);
    static const QHash<QString, RouteMatch> fixed{
        {u"/auth/login"_s, {u"login"_s, u"login"_s, {}, false}},
        {u"/auth/register"_s, {u"register"_s, u"register"_s, {}, false}},
        {u"/auth/forgot-password"_s, {u"forgotPassword"_s, u"forgotPassword"_s, {}, false}},
        {u"/home"_s, {u"home"_s, u"home"_s, {}, true}},
        {u"/friends"_s, {u"friends"_s, u"friends"_s, {}, true}},
        {u"/settings"_s, {u"settings"_s, u"settings"_s, {}, false}},
    };
    if (const auto it = fixed.constFind(path); it != fixed.constEnd())
        return *it;

    // Each pattern takes exactly one segment as the id: "/channel/42" gives the key "channel-42",
    // while "/channel/42/x" matches nothing.
    static const QRegularExpression channel(u"^/channel/([^/]+)$"_s);
    static const QRegularExpression dm(u"^/dm/([^/]+)$"_s);
    static const QRegularExpression pulls(u"^/server/([^/]+)/pulls$"_s);
    if (const auto m = channel.match(path); m.hasMatch())
        return RouteMatch{u"channel"_s, u"channel-"_s + m.captured(1), {{u"channelId"_s, m.captured(1)}}, true};
    if (const auto m = dm.match(path); m.hasMatch())
        return RouteMatch{u"dm"_s, u"dm-"_s + m.captured(1), {{u"dmChannelId"_s, m.captured(1)}}, true};
    if (const auto m = pulls.match(path); m.hasMatch())
        return RouteMatch{u"pulls"_s, u"pulls-"_s + m.captured(1), {{u"serverId"_s, m.captured(1)}}, true};
    return std::nullopt;
}

std::optional<QString> AppRouter::resolve(const QString &location) const
{
    QString current = location;
    // Up to five redirects are followed, and a sixth call of the rule may still confirm the last
    // target. Signed out, "/home" becomes "/auth/login" in the first round, and the second round
    // returns it because the rule has no objection.
    for (int i = 0; i <= kMaxRedirects; ++i) {
        const auto next = m_rule(current, m_loggedIn);
        if (!next || *next == current)
            return current;
        if (i == kMaxRedirects)
            break;
        current = *next;
    }
    qWarning().noquote() << "[Router] too many redirects from" << location;
    return std::nullopt;
}

void AppRouter::commit()
{
    const auto matched = match(location());
    // An unknown address stays the current location but gets an empty route, with no name and
    // inShell false.
    m_route = matched.value_or(RouteMatch{});
    emit locationChanged();
    refreshBreadcrumb();
}

void AppRouter::setCrumbSource(CrumbSource source)
{
    m_crumbs = std::move(source);
    refreshBreadcrumb();
}

void AppRouter::refreshBreadcrumb()
{
    const CrumbNames names = m_crumbs ? m_crumbs(location()) : CrumbNames{};
    const QStringList next = breadcrumbSegments(location(), names.server, names.channel);
    // Listeners hear only of real changes, so this can be called whenever a name might have
    // changed.
    if (next == m_breadcrumb)
        return;
    m_breadcrumb = next;
    emit breadcrumbChanged();
}

bool AppRouter::go(const QString &location)
{
    const auto target = resolve(location);
    if (!target)
        return false;
    // The whole stack is replaced, so canPop is false afterwards; push keeps what lies underneath.
    m_stack = {*target};
    commit();
    return true;
}

bool AppRouter::push(const QString &location)
{
    const auto target = resolve(location);
    if (!target)
        return false;
    m_stack << *target;
    commit();
    return true;
}

void AppRouter::pop()
{
    if (!canPop())
        return;
    m_stack.removeLast();
    // What lay underneath may no longer be allowed (the session ended meanwhile).
    if (const auto target = resolve(location()); target && *target != location())
        m_stack = {*target};
    commit();
}

void AppRouter::setLoggedIn(bool loggedIn)
{
    if (loggedIn == m_loggedIn)
        return;
    m_loggedIn = loggedIn;
    emit loggedInChanged();
    // The flag must be set by now, because resolve reads it. go also drops the entries below:
    // signing out with "/settings" over "/home" leaves just "/auth/login".
    go(location());
}

void AppRouter::openSettings()
{
    ::openSettings(*this);
}

void AppRouter::closeSettings()
{
    ::closeSettings(*this);
}

void openSettings(AppRouter &router)
{
    // Without this check a second call would stack the settings twice, and closing them once would
    // show them again.
    if (router.location() != "/settings"_L1)
        router.push(u"/settings"_s);
}

void closeSettings(AppRouter &router)
{
    if (router.canPop())
        router.pop();
    else
        router.go(u"/home"_s);
}
