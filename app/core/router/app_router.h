#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

// One matched address: which page it shows and with what.
struct RouteMatch {
    Q_GADGET
    QML_VALUE_TYPE(routeMatch)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QVariantMap params MEMBER params)
    Q_PROPERTY(bool inShell MEMBER inShell)
public:
    QString name;       // "login", "register", "forgotPassword", "home", "channel", "friends", "dm", "pulls", "settings"
    QString key;        // pages with the same key are the same page ("channel-<id>")
    QVariantMap params; // "channelId", "dmChannelId", "serverId"
    bool inShell = false;
    bool operator==(const RouteMatch &) const = default;
};

// Maps addresses to pages and keeps a signed-out user on the sign-in pages. The location is a path;
// "/settings" is pushed over the shell so that closing it returns where the user was.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(RouteMatch route READ route NOTIFY locationChanged)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY breadcrumbChanged)

public:
    static constexpr int kMaxRedirects = 5;
    static inline const QString kInitialLocation = QStringLiteral("/home");

    using RedirectRule = std::function<std::optional<QString>(const QString &location, bool loggedIn)>;
    // The names the breadcrumb shows for a path: the selected server's and the open channel's, each
    // when found.
    struct CrumbNames {
        std::optional<QString> server;
        std::optional<QString> channel;
    };
    using CrumbSource = std::function<CrumbNames(const QString &path)>;

    explicit AppRouter(QObject *parent = nullptr);

    // The rule every navigation passes: signed-out users outside "/auth" go to the login page,
    // signed-in users on "/auth" pages go home.
    static std::optional<QString> redirect(const QString &location, bool loggedIn);
    // The page an address shows, or none for an unknown address.
    static std::optional<RouteMatch> match(const QString &location);

    QString location() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }
    RouteMatch route() const { return m_route; }
    bool isLoggedIn() const { return m_loggedIn; }
    bool canPop() const { return m_stack.size() > 1; }

    // The router is re-evaluated when the signed-in flag changes: the current location goes through
    // the redirect again.
    void setLoggedIn(bool loggedIn);
    // Replaces the redirect rule (for tests of the redirect limit).
    void setRedirectRule(RedirectRule rule) { m_rule = std::move(rule); }

    QStringList breadcrumb() const { return m_breadcrumb; }
    // Where the breadcrumb finds server and channel names; call `refreshBreadcrumb` when they change.
    void setCrumbSource(CrumbSource source);
    void refreshBreadcrumb();

    // Replaces the current location. Returns false when the redirects did not settle within the limit
    // (the location is then left as it was).
    Q_INVOKABLE bool go(const QString &location);
    // Shows a location over the current one.
    Q_INVOKABLE bool push(const QString &location);
    Q_INVOKABLE void pop();
    // The settings over the current page (once), and back from them; see the free functions below.
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void closeSettings();

signals:
    void locationChanged();
    void loggedInChanged();
    void breadcrumbChanged();

private:
    std::optional<QString> resolve(const QString &location) const;
    void commit();

    QStringList m_stack;
    RouteMatch m_route;
    bool m_loggedIn = false;
    RedirectRule m_rule = &AppRouter::redirect;
    CrumbSource m_crumbs;
    QStringList m_breadcrumb;
};

// "/settings" over the current page, unless it is already shown.
void openSettings(AppRouter &router);
// Back to the page under the settings, or home when there is none.
void closeSettings(AppRouter &router);
