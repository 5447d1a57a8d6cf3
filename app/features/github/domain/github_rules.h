#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// The fixed wordings and small decisions of the GitHub screens, kept out of QML so they are tested.
namespace GithubRules {

// A failure's text carries the status code; the connection dialog words it by that code.
QString connectTokenError(const QString &errorText);
QString resyncResult(const QString &status);
QString resyncError(const QString &errorText);
// Whitespace never belongs in a token; typing or pasting removes it.
QString sanitizeToken(const QString &typed);
// The page where a GitHub user makes a new token, at the given host.
QUrl newTokenPage(const QUrl &host);
// Letter and colour role of a file's status badge.
QVariantMap statusBadge(const QString &status);
// Which file cards start opened.
bool startsExpanded(int index);
// A binding card warns when branch events are not delivered.
bool lacksBranchEvents(const QStringList &events);

// Review bar.
enum class ReviewCheck { send, needsComment };
ReviewCheck checkReview(const QString &event, const QString &comment);
QString reviewLabel(const QString &event);
QString reviewErrorText(int statusCode, const QString &friendly);
QString proposeSuccessText(std::optional<int> number);
// Only http and https links go to the browser.
bool isWebLink(const QUrl &url);

} // namespace GithubRules

// The same rules for the GitHub views.
class GithubText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString sanitizeToken(const QString &typed) const { return GithubRules::sanitizeToken(typed); }
    Q_INVOKABLE QVariantMap statusBadge(const QString &status) const { return GithubRules::statusBadge(status); }
    Q_INVOKABLE bool lacksBranchEvents(const QStringList &events) const { return GithubRules::lacksBranchEvents(events); }
    Q_INVOKABLE QString reviewLabel(const QString &event) const { return GithubRules::reviewLabel(event); }
    Q_INVOKABLE QString escapeHtml(const QString &text) const { return text.toHtmlEscaped(); }
    // Opens the link in the browser when it is http(s); answers whether it did.
    Q_INVOKABLE bool openWebLink(const QString &url) const;
};
