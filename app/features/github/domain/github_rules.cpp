/*
 * Holds the wording and the small yes-or-no decisions of the GitHub screens as functions without
 * state. Failures arrive either as text, searched for a status code, or as the code itself, and
 * each function ends in a general sentence for what it does not recognise. The link check is
 * shared by the sign-in call and by openWebLink(), the step through which views open links.
 */
#include "features/github/domain/github_rules.h"

#include <QDesktopServices>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace GithubRules {

QString connectTokenError(const QString &errorText)
{
    // The code is looked for anywhere in the text, so the text must come from
    // GithubModule::errorText() or contain the number in the same way.
    if (errorText.contains("401"_L1))
        return u"GitHub rejected that token. Check it has the \"repo\" scope and has not expired."_s;
    if (errorText.contains("422"_L1))
        return u"That GitHub account is already linked to another user."_s;
    return u"Could not connect. Please try again."_s;
}

QString resyncResult(const QString &status)
{
    if (status == "already_current"_L1)
        return u"Already up to date — branch rooms are set up correctly."_s;
    return u"Repository re-synced. Branch rooms will now stay in step."_s;
}

QString resyncError(const QString &errorText)
{
    // This narrower case must stay ahead of the plain 403 below, which would otherwise answer for
    // both and blame a missing permission.
    if (errorText.contains("403"_L1) && errorText.contains("Connect your GitHub"_L1))
        return u"Connect your GitHub account first."_s;
    if (errorText.contains("403"_L1))
        return u"You need the Manage Webhooks permission to do this."_s;
    if (errorText.contains("502"_L1))
        return u"GitHub rejected the update. Check you still have admin access to the repo."_s;
    return u"Could not re-sync. Please try again."_s;
}

QString sanitizeToken(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    // Whitespace inside the token goes too, not just at the ends: "ab c" followed by a newline
    // becomes "abc".
    for (const QChar c : typed) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

QUrl newTokenPage(const QUrl &host)
{
    QUrl url = host;
    QString path = url.path();
    // Dropping one trailing slash avoids a double one: "/git/" and "/git" both lead to
    // "/git/settings/tokens/new". A query already on the host address is replaced.
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + "/settings/tokens/new"_L1);
    url.setQuery(u"scopes=repo&description=Ostrel"_s);
    return url;
}

QVariantMap statusBadge(const QString &status)
{
    if (status == "added"_L1)
        return {{u"letter"_s, u"A"_s}, {u"colorRole"_s, u"success"_s}};
    if (status == "removed"_L1)
        return {{u"letter"_s, u"D"_s}, {u"colorRole"_s, u"danger"_s}};
    if (status == "renamed"_L1)
        return {{u"letter"_s, u"R"_s}, {u"colorRole"_s, u"info"_s}};
    // "modified" and every status not named above share this badge.
    return {{u"letter"_s, u"M"_s}, {u"colorRole"_s, u"warning"_s}};
}

bool startsExpanded(int index)
{
    // Indexes 0, 1 and 2 start open; a negative index, such as -1 for "not found", does not.
    return index >= 0 && index < 3;
}

bool lacksBranchEvents(const QStringList &events)
{
    // Both events are needed: a list with "create" but no "delete" warns, and so does an empty
    // list.
    return !events.contains("create"_L1) || !events.contains("delete"_L1);
}

ReviewCheck checkReview(const QString &event, const QString &comment)
{
    // A comment of spaces alone counts as empty. Other events are let through without a comment.
    if (event == "REQUEST_CHANGES"_L1 && comment.trimmed().isEmpty())
        return ReviewCheck::needsComment;
    return ReviewCheck::send;
}

QString reviewLabel(const QString &event)
{
    if (event == "APPROVE"_L1)
        return u"Approval"_s;
    if (event == "REQUEST_CHANGES"_L1)
        return u"Change request"_s;
    return u"Comment"_s;
}

QString reviewErrorText(int statusCode, const QString &friendly)
{
    if (statusCode == 422)
        return u"GitHub refused that review — you can't approve your own pull request, and requesting changes needs a comment."_s;
    return friendly;
}

QString proposeSuccessText(std::optional<int> number)
{
    if (!number)
        return u"Pull request opened"_s;
    return u"Opened pull request #"_s + QString::number(*number) + u" — review it before merging"_s;
}

bool isWebLink(const QUrl &url)
{
    // QUrl stores the scheme in lower case, so "HTTPS" passes as well. The host test refuses
    // addresses that name no server.
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == "http"_L1 || url.scheme() == "https"_L1);
}

} // namespace GithubRules

bool GithubText::openWebLink(const QString &url) const
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!GithubRules::isWebLink(parsed))
        return false;
    return QDesktopServices::openUrl(parsed);
}
