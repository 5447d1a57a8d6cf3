/*
 * Turns untrusted JSON metadata into typed agent records and derives from them the facts the cards
 * and actions rely on. Each tryParse() checks the kind and then the required fields, and gives
 * nullopt when one fails; optional fields fall back to a default or stay empty, and malformed list
 * entries are dropped one by one. The predicates and scope() read only the parsed record.
 * AgentRules joins a scope with the ids and comment into a nonce, so a changed state or revision
 * leads to a different one.
 */
#include "features/agent/domain/agent_payloads.h"

#include "features/github/domain/unified_diff.h"

#include <QJsonArray>
#include <QJsonValue>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Absent, null and wrongly typed values all give nullopt, but an empty string counts as present. A
// required field may therefore be empty.
std::optional<QString> text(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// A JSON number with no fraction, within range.
std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The bound lies just under 2^53, up to which a double holds each whole number exactly, so the
    // cast cannot overflow or lose a digit. 3.0 passes as 3, while 2.5 is refused.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

int integer(const QJsonObject &o, QLatin1StringView key, int fallback)
{
    const QJsonValue v = o.value(key);
    // A number must fit an int before it is narrowed. A text is accepted too: " 7 " gives 7, while
    // the number 2.5 and the text "2.5" both give the fallback.
    if (const auto n = wholeNumber(v); n && *n >= INT_MIN && *n <= INT_MAX)
        return static_cast<int>(*n);
    if (v.isString()) {
        bool ok = false;
        const int parsed = v.toString().trimmed().toInt(&ok);
        if (ok)
            return parsed;
    }
    return fallback;
}

bool kindIs(const QJsonObject &o, QLatin1StringView kind)
{
    return o.value("kind"_L1).toString() == kind && o.value("kind"_L1).isString();
}

QJsonArray arrayOf(const QJsonObject &o, QLatin1StringView key)
{
    // toArray() gives an empty array for a missing or wrongly typed value, so the loops over it
    // simply do not run.
    return o.value(key).toArray();
}

} // namespace

std::optional<AgentPlanData> AgentPlanData::tryParse(const QJsonObject &m)
{
    if (!kindIs(m, "agent_plan"_L1))
        return std::nullopt;
    const auto session = text(m, "session_id"_L1);
    const auto state = text(m, "state"_L1);
    if (!session || !state)
        return std::nullopt;
    AgentPlanData d;
    d.sessionId = *session;
    d.state = *state;
    d.revision = integer(m, "revision"_L1, 1);
    d.title = text(m, "title"_L1).value_or(u"Plan"_s);
    d.summary = text(m, "summary"_L1).value_or(QString());
    for (const QJsonValue &v : arrayOf(m, "steps"_L1)) {
        // Entries that are not objects are skipped before the card numbers its steps, so the
        // visible numbering has no gaps. A step without a description is kept with an empty text.
        if (!v.isObject())
            continue;
        const QJsonObject s = v.toObject();
        AgentPlanStep step;
        step.description = text(s, "description"_L1).value_or(QString());
        for (const QJsonValue &p : s.value("paths"_L1).toArray()) {
            if (p.isString())
                step.paths.append(p.toString());
        }
        d.steps.append(step);
    }
    d.requesterId = text(m, "requester_id"_L1);
    return d;
}

QString AgentPlanData::scope() const
{
    // Revision 2 under review gives "plan_review:2", so a revised plan has a different scope from
    // the one before it.
    return state + u':' + QString::number(revision);
}

std::optional<AgentStatusData> AgentStatusData::tryParse(const QJsonObject &m)
{
    if (!kindIs(m, "agent_status"_L1))
        return std::nullopt;
    const auto session = text(m, "session_id"_L1);
    const auto state = text(m, "state"_L1);
    if (!session || !state)
        return std::nullopt;
    AgentStatusData d;
    d.sessionId = *session;
    d.state = *state;
    // Without a label the raw state name is shown.
    d.stageLabel = text(m, "stage_label"_L1).value_or(*state);
    for (const QJsonValue &v : arrayOf(m, "log"_L1)) {
        // A value that is not an object converts to an empty one, so entries without a text drop
        // out here.
        if (const auto line = text(v.toObject(), "text"_L1); v.isObject() && line)
            d.log.append({*line});
    }
    d.error = text(m, "error"_L1);
    d.requesterId = text(m, "requester_id"_L1);
    return d;
}

bool AgentStatusData::isWorking() const
{
    // This list and the one in isTerminal() do not overlap, and a state such as plan_review is in
    // neither: the session is then not working and not over.
    static const QStringList working{u"planning"_s, u"implementing"_s, u"revising_file"_s, u"committing"_s, u"opening_pr"_s};
    return working.contains(state);
}

bool AgentStatusData::isTerminal() const
{
    static const QStringList terminal{u"pr_opened"_s, u"denied"_s, u"cancelled"_s, u"failed"_s};
    return terminal.contains(state);
}

std::optional<AgentDiffData> AgentDiffData::tryParse(const QJsonObject &m)
{
    if (!kindIs(m, "agent_diff"_L1))
        return std::nullopt;
    const auto session = text(m, "session_id"_L1);
    const auto change = text(m, "change_id"_L1);
    const auto path = text(m, "path"_L1);
    // A proposal for a file outside the repository is not a change anyone should approve.
    if (!session || !change || !path || !isConfinedPath(*path))
        return std::nullopt;
    AgentDiffData d;
    d.sessionId = *session;
    d.changeId = *change;
    d.path = *path;
    d.action = text(m, "action"_L1).value_or(u"update"_s);
    d.status = text(m, "status"_L1).value_or(u"proposed"_s);
    d.sessionState = text(m, "session_state"_L1);
    d.revision = integer(m, "revision"_L1, 1);
    d.patch = text(m, "patch"_L1).value_or(QString());
    // Only a JSON true counts; the text "true" or the number 1 leaves it false.
    d.truncated = m.value("truncated"_L1) == QJsonValue(true);
    d.additions = integer(m, "additions"_L1, 0);
    d.deletions = integer(m, "deletions"_L1, 0);
    d.reason = text(m, "reason"_L1);
    d.comment = text(m, "comment"_L1);
    d.requesterId = text(m, "requester_id"_L1);
    return d;
}

bool AgentDiffData::isResolved() const
{
    return status == "approved"_L1 || status == "denied"_L1;
}

bool AgentDiffData::isActionable() const
{
    // A missing session state does not block the decision, but a present one must be diff_review.
    // This can therefore never hold together with isAwaitingStaging(), which needs a present state
    // of another value.
    return status == "proposed"_L1 && (!sessionState || *sessionState == "diff_review"_L1);
}

bool AgentDiffData::isAwaitingStaging() const
{
    return status == "proposed"_L1 && sessionState
        && (*sessionState == "implementing"_L1 || *sessionState == "revising_file"_L1);
}

QString AgentDiffData::scope() const
{
    // A missing session state is written out as the word null, as in "null:proposed:1", so the
    // number of parts stays the same.
    return sessionState.value_or(u"null"_s) + u':' + status + u':' + QString::number(revision);
}

std::optional<AgentConfirmData> AgentConfirmData::tryParse(const QJsonObject &m)
{
    if (!kindIs(m, "agent_confirm"_L1))
        return std::nullopt;
    const auto session = text(m, "session_id"_L1);
    if (!session)
        return std::nullopt;
    AgentConfirmData d;
    d.sessionId = *session;
    d.state = text(m, "state"_L1).value_or(u"checks_running"_s);
    d.branch = text(m, "branch"_L1).value_or(QString());
    d.compareUrl = text(m, "compare_url"_L1);
    d.checksState = text(m, "checks_state"_L1).value_or(u"pending"_s);
    for (const QJsonValue &v : arrayOf(m, "files"_L1)) {
        const QJsonObject f = v.toObject();
        const auto path = text(f, "path"_L1);
        // One bad path drops only its own entry, unlike in AgentDiffData, where the path is the
        // subject of the whole card. The "more" count of the card covers only the files kept here.
        if (!v.isObject() || !path || !isConfinedPath(*path))
            continue;
        d.files.append({*path, text(f, "action"_L1).value_or(u"update"_s)});
    }
    for (const QJsonValue &v : arrayOf(m, "checks"_L1)) {
        const QJsonObject c = v.toObject();
        const auto name = text(c, "name"_L1);
        if (!v.isObject() || !name)
            continue;
        AgentCheck check;
        check.name = *name;
        check.status = text(c, "status"_L1).value_or(u"queued"_s);
        check.conclusion = text(c, "conclusion"_L1);
        check.url = text(c, "url"_L1);
        check.durationMs = wholeNumber(c.value("duration_ms"_L1));
        d.checks.append(check);
    }
    d.headSha = text(m, "head_sha"_L1);
    d.requesterId = text(m, "requester_id"_L1);
    return d;
}

bool AgentConfirmData::isActionable() const
{
    return state == "checks_running"_L1;
}

bool AgentConfirmData::canOpenPr() const
{
    // Any checks state except pending allows it, including failure and timed_out. A payload
    // without checks_state is read as pending and so does not.
    return state == "checks_running"_L1 && checksState != "pending"_L1;
}

QString AgentConfirmData::scope() const
{
    // The checks state is part of the scope, so "checks_running:pending" and
    // "checks_running:success" give different nonces for the same action.
    return state + u':' + checksState;
}

std::optional<AgentPrData> AgentPrData::tryParse(const QJsonObject &m)
{
    if (!kindIs(m, "agent_pr"_L1))
        return std::nullopt;
    const auto session = text(m, "session_id"_L1);
    const auto number = wholeNumber(m.value("number"_L1));
    const auto url = text(m, "url"_L1);
    // The range is tested here because the cast to int below would otherwise change a large
    // number. Unlike integer(), this takes no text such as "12".
    if (!session || !number || !url || *number < INT_MIN || *number > INT_MAX)
        return std::nullopt;
    AgentPrData d;
    d.sessionId = *session;
    d.number = static_cast<int>(*number);
    d.url = *url;
    d.title = text(m, "title"_L1);
    // Only an explicit false clears the draft mark; a missing or wrongly typed value leaves it
    // set.
    d.draft = m.value("draft"_L1) != QJsonValue(false);
    return d;
}

namespace AgentRules {

bool canRender(const QJsonObject &metadata)
{
    static const QStringList kinds{u"agent_status"_s, u"agent_plan"_s, u"agent_diff"_s, u"agent_confirm"_s, u"agent_pr"_s};
    const QJsonValue kind = metadata.value("kind"_L1);
    return kind.isString() && kinds.contains(kind.toString());
}

QString commentHash(const QString &comment)
{
    quint64 hash = 1469598103934665603ULL;
    for (const char byte : comment.toUtf8()) {
        // The cast matters where char is signed: a byte such as 0xC3 would otherwise be
        // sign-extended and flip the upper bits too. The multiplication wraps modulo 2^64, which
        // is well defined for unsigned values, so equal comments give equal results in each run.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return QString::number(hash);
}

QString nonce(const QString &sessionId, const QString &action, const QString &changeId, const QString &scope,
              const QString &comment)
{
    // An empty change id keeps its place: session s1, action approve and scope plan_review:2 give
    // "s1:approve::plan_review:2". A comment adds its hash as a last part, which keeps free text
    // and its length out of the nonce.
    QStringList parts{sessionId, action, changeId, scope};
    if (!comment.isEmpty())
        parts.append(commentHash(comment));
    return parts.join(u':');
}

QString checkDuration(std::optional<qint64> ms)
{
    if (!ms)
        return {};
    // Milliseconds are cut, not rounded: 59999 gives " · 59s" and 125000 gives " · 2m 5s". The
    // separator is included so that the caller can append the result to a name, and no duration
    // adds nothing.
    const qint64 seconds = *ms / 1000;
    if (*ms < 60000)
        return u" · "_s + QString::number(seconds) + u's';
    return u" · "_s + QString::number(seconds / 60) + u"m "_s + QString::number(seconds % 60) + u's';
}

QString planStateLine(const QString &state)
{
    if (state == "plan_approved"_L1)
        return u"Approved"_s;
    if (state == "planning"_L1)
        return u"Being revised…"_s;
    if (state == "denied"_L1)
        return u"Denied"_s;
    if (state == "cancelled"_L1)
        return u"Cancelled"_s;
    // A state without a wording of its own is shown as it came.
    return state;
}

} // namespace AgentRules
