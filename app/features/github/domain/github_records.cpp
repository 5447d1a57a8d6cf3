/*
 * Turns the backend's JSON answers into typed records and back into variant maps for QML. The
 * FromAnswer functions take a list out of the answer and pass its entries to the record parsers,
 * which read fields through the small helpers at the top. Those helpers share one rule: missing or
 * null gives a fallback, while a present value of another type throws GithubFormatError with the
 * key. Pull requests and files follow it strictly, so one bad entry refuses the whole list;
 * bindings are lenient and skip entries they cannot use. Patches are split and classified
 * separately by parsePatch().
 */
#include "features/github/domain/github_records.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// GitHub numbers arrive as JSON numbers; anything fractional is cut towards zero.
int intOf(const QJsonObject &json, const QString &key, int fallback)
{
    // A missing key reads as undefined, so it and an explicit null both take the fallback.
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isDouble())
        throw GithubFormatError(key);
    // 3.9 becomes 3 and -3.9 becomes -3. A number sent as text, such as "12", has already been
    // refused above.
    return static_cast<int>(std::trunc(v.toDouble()));
}

// Keeps "no text" apart from an empty text: null or missing gives nullopt, while "" comes back as
// an empty string.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw GithubFormatError(key);
    return v.toString();
}

// The fallback replaces a missing or null text only. An empty title from the backend stays empty.
QString textOr(const QJsonObject &json, const QString &key, const QString &fallback)
{
    return optionalText(json, key).value_or(fallback);
}

bool boolOr(const QJsonObject &json, const QString &key, bool fallback)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isBool())
        throw GithubFormatError(key);
    return v.toBool();
}

// A missing object reads as empty; a present value of another type is a format error.
QJsonObject objectOf(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        throw GithubFormatError(key);
    return v.toObject();
}

QJsonArray listOf(const QJsonValue &answer, const QString &key)
{
    // An answer that is not an object counts as having no list, whereas a list field of the wrong
    // type inside an object is an error.
    if (!answer.isObject())
        return {};
    const QJsonValue v = answer.toObject().value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw GithubFormatError(key);
    return v.toArray();
}

} // namespace

// Never throws: an unusable entry gives nullopt, so repoBindingFromAnswer() can move on to the
// next one.
std::optional<RepoBinding> RepoBinding::tryParse(const QJsonObject &entry)
{
    const QJsonValue repo = entry.value("repo"_L1);
    if (!repo.isString())
        return std::nullopt;
    const QStringList parts = repo.toString().split(u'/');
    // "a/b" passes. "a" gives one part, "a/b/c" three, and "a/" an empty second part, so all of
    // these are refused.
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    RepoBinding b;
    b.owner = parts[0];
    b.name = parts[1];
    const QJsonValue channel = entry.value("channel_id"_L1);
    // The channel is optional; a missing or non-text id leaves it empty without rejecting the
    // binding.
    b.channelId = channel.isString() ? channel.toString() : QString();
    return b;
}

QVariantMap RepoBinding::toVariant() const
{
    return {{u"owner"_s, owner}, {u"name"_s, name}, {u"channelId"_s, channelId}, {u"displayName"_s, displayName()}};
}

PullRequest PullRequest::fromJson(const QJsonObject &json)
{
    PullRequest pr;
    pr.number = intOf(json, u"number"_s, 0);
    pr.title = textOr(json, u"title"_s, u"(untitled)"_s);
    pr.draft = boolOr(json, u"draft"_s, false);
    // A missing or null "user" reads as an empty object, so the login falls through to "unknown";
    // the two branch names below fall back to empty in the same way.
    pr.login = textOr(objectOf(json, u"user"_s), u"login"_s, u"unknown"_s);
    pr.headRef = textOr(objectOf(json, u"head"_s), u"ref"_s, QString());
    pr.baseRef = textOr(objectOf(json, u"base"_s), u"ref"_s, QString());
    pr.body = optionalText(json, u"body"_s);
    // Read but not shown: a mistyped value still spoils the answer.
    optionalText(json, u"state"_s);
    optionalText(json, u"updated_at"_s);
    optionalText(objectOf(json, u"user"_s), u"avatar_url"_s);
    return pr;
}

QVariantMap PullRequest::toVariant() const
{
    // "hasBody" carries what "body" alone cannot: whether an empty text was sent or no description
    // at all.
    return {{u"number"_s, number}, {u"title"_s, title}, {u"draft"_s, draft}, {u"login"_s, login},
            {u"headRef"_s, headRef}, {u"baseRef"_s, baseRef}, {u"hasBody"_s, body.has_value()},
            {u"body"_s, body.value_or(QString())}};
}

PullRequestFile PullRequestFile::fromJson(const QJsonObject &json)
{
    PullRequestFile f;
    f.filename = textOr(json, u"filename"_s, QString());
    f.status = textOr(json, u"status"_s, u"modified"_s);
    f.additions = intOf(json, u"additions"_s, 0);
    f.deletions = intOf(json, u"deletions"_s, 0);
    // A file may come without a patch; that stays nullopt rather than an empty patch, and the
    // readers pass it on as "hasPatch".
    f.patch = optionalText(json, u"patch"_s);
    return f;
}

QList<DiffLine> parsePatch(const QString &patch)
{
    QList<DiffLine> lines;
    // Splitting an empty string would give one empty piece and so a stray context line.
    if (patch.isEmpty())
        return lines;
    const QStringList pieces = patch.split(u'\n');
    lines.reserve(pieces.size());
    for (const QString &piece : pieces) {
        // Lines matching none of the prefixes are context, including the empty last piece after a
        // trailing newline. For "@@ -1 +1 @@", "-a", "+b" the kinds are hunk, deletion and
        // addition; a backslash starts git's note about a missing final newline, hence meta.
        DiffLineKind kind = DiffLineKind::context;
        if (piece.startsWith("@@"_L1))
            kind = DiffLineKind::hunk;
        else if (piece.startsWith(u'\\'))
            kind = DiffLineKind::meta;
        else if (piece.startsWith(u'+'))
            kind = DiffLineKind::addition;
        else if (piece.startsWith(u'-'))
            kind = DiffLineKind::deletion;
        // The text keeps its leading marker, so a view that wants the bare code has to strip it.
        lines.append({kind, piece});
    }
    return lines;
}

QString diffLineKindName(DiffLineKind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later without a name here.
    switch (kind) {
    case DiffLineKind::addition: return u"addition"_s;
    case DiffLineKind::deletion: return u"deletion"_s;
    case DiffLineKind::hunk: return u"hunk"_s;
    case DiffLineKind::meta: return u"meta"_s;
    case DiffLineKind::context: break;
    }
    return u"context"_s;
}

QList<PullRequest> pullRequestsFromAnswer(const QJsonValue &answer)
{
    QList<PullRequest> out;
    for (const QJsonValue &v : listOf(answer, u"pulls"_s)) {
        if (!v.isObject())
            throw GithubFormatError(u"pulls"_s);
        // An exception from any entry leaves the function, so callers get the complete list or
        // none of it.
        out.append(PullRequest::fromJson(v.toObject()));
    }
    return out;
}

QList<PullRequestFile> pullRequestFilesFromAnswer(const QJsonValue &answer)
{
    QList<PullRequestFile> out;
    for (const QJsonValue &v : listOf(answer, u"files"_s)) {
        if (!v.isObject())
            throw GithubFormatError(u"files"_s);
        out.append(PullRequestFile::fromJson(v.toObject()));
    }
    return out;
}

std::optional<RepoBinding> repoBindingFromAnswer(const QJsonValue &answer)
{
    for (const QJsonValue &v : listOf(answer, u"webhooks"_s)) {
        // A non-object entry converts to an empty object, has no "repo" and is skipped. Once a
        // binding is found, later entries are not looked at.
        if (const auto b = RepoBinding::tryParse(v.toObject()))
            return b;
    }
    return std::nullopt;
}
