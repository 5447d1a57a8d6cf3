/*
 * Turns message metadata into flat maps that QML can draw, and forwards button presses to the
 * agent session calls. Metadata becomes a JSON object, cardOf() picks the parser by its kind, and
 * a card builder chooses texts, icons and colour roles from the parsed data. The builders keep no
 * state, so the same payload gives the same card; the object itself holds only the action sender
 * and the current user id. The scope and ids placed in a card are what act() takes back later.
 */
#include "features/agent/domain/agent_module.h"

#include "core/state/app_container.h"
#include "features/agent/domain/agent_payloads.h"
#include "features/github/domain/github_records.h"
#include "features/servers/domain/view_operation.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// QML may hand over a QJsonObject or something convertible to a map, and both end as one JSON
// object. A null value gives nullopt, so it is not mistaken for an empty object.
std::optional<QJsonObject> objectOf(const QVariant &metadata)
{
    if (metadata.metaType() == QMetaType::fromType<QJsonObject>())
        return metadata.value<QJsonObject>();
    if (!metadata.isNull() && metadata.canConvert<QVariantMap>())
        return QJsonObject::fromVariantMap(metadata.toMap());
    return std::nullopt;
}

// A missing text becomes an invalid QVariant, which QML sees as undefined, so it stays distinct
// from an empty string.
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariantMap planCard(const AgentPlanData &d)
{
    QString header = u"Plan"_s;
    // Revision 1 shows no number: the title "Add login" gives "Plan: Add login", and at revision 3
    // "Plan (rev 3): Add login".
    if (d.revision >= 2)
        header += u" (rev "_s + QString::number(d.revision) + u')';
    header += u": "_s + d.title;
    QVariantList steps;
    for (qsizetype i = 0; i < d.steps.size(); ++i)
        steps.append(QVariantMap{{u"number"_s, QString::number(i + 1) + u". "_s},
                                 {u"description"_s, d.steps[i].description},
                                 {u"paths"_s, d.steps[i].paths.join(u", "_s)}});
    // The card shows either buttons or a state line: plan_review blanks the line and sets
    // actionable, and other states do the reverse.
    const bool review = d.state == "plan_review"_L1;
    return {{u"kind"_s, u"agent_plan"_s}, {u"accentRole"_s, u"info"_s}, {u"sessionId"_s, d.sessionId},
            {u"header"_s, header}, {u"revision"_s, d.revision}, {u"summary"_s, d.summary}, {u"steps"_s, steps},
            {u"stateLine"_s, review ? QString() : AgentRules::planStateLine(d.state)}, {u"actionable"_s, review},
            {u"scope"_s, d.scope()}, {u"requesterId"_s, optionalText(d.requesterId)}};
}

QVariantMap statusCard(const AgentStatusData &d)
{
    // An error text marks the card as failed whatever the state says, while working and terminal
    // still follow the state alone.
    const bool failed = d.error.has_value() || d.state == "failed"_L1;
    QString accent = u"accent"_s;
    // The order matters: failed and pr_opened are terminal states too, so testing isTerminal()
    // first would mute both.
    if (failed)
        accent = u"danger"_s;
    else if (d.state == "pr_opened"_L1)
        accent = u"success"_s;
    else if (d.isTerminal())
        accent = u"textMuted"_s;
    QString icon = u"smart_toy"_s;
    if (failed)
        icon = u"error"_s;
    else if (d.isTerminal())
        icon = u"flag"_s;
    QStringList log;
    // Only the first eight entries in payload order are kept.
    for (qsizetype i = 0; i < d.log.size() && i < 8; ++i)
        log.append(u"· "_s + d.log[i].text);
    return {{u"kind"_s, u"agent_status"_s}, {u"accentRole"_s, accent}, {u"working"_s, d.isWorking()},
            {u"terminal"_s, d.isTerminal()}, {u"icon"_s, icon}, {u"headline"_s, u"Dev agent — "_s + d.stageLabel},
            {u"log"_s, log}, {u"error"_s, d.error.value_or(QString())}, {u"sessionId"_s, d.sessionId},
            {u"requesterId"_s, optionalText(d.requesterId)}};
}

QVariantMap diffCard(const AgentDiffData &d)
{
    QString accent = u"accent"_s;
    if (d.status == "approved"_L1)
        accent = u"success"_s;
    else if (d.status == "denied"_L1)
        accent = u"danger"_s;
    else if (d.status == "revising"_L1)
        accent = u"warning"_s;
    const QString icon = d.action == "delete"_L1 ? u"delete"_s : d.action == "create"_L1 ? u"note_add"_s : u"edit"_s;
    QVariantList lines;
    // A blank patch line is passed on as one space, so its row still has text to draw.
    for (const DiffLine &line : parsePatch(d.patch))
        lines.append(QVariantMap{{u"kind"_s, diffLineKindName(line.kind)},
                                 {u"text"_s, line.text.isEmpty() ? u" "_s : line.text}});
    QString revising;
    if (d.status == "revising"_L1 && d.comment)
        revising = u"Revising: "_s + *d.comment;
    // The revision text appears from revision 2 on, and the revising text only when the status is
    // revising and a comment came with it. The scope is taken from this payload, so an action sent
    // from the card refers to the state the user saw.
    return {{u"kind"_s, u"agent_diff"_s}, {u"accentRole"_s, accent}, {u"icon"_s, icon}, {u"path"_s, d.path},
            {u"additions"_s, u"+"_s + QString::number(d.additions)},
            {u"deletions"_s, u"−"_s + QString::number(d.deletions)},
            {u"revisionText"_s, d.revision > 1 ? u"rev "_s + QString::number(d.revision) : QString()},
            {u"status"_s, d.status}, {u"resolved"_s, d.isResolved()}, {u"reason"_s, d.reason.value_or(QString())},
            {u"revising"_s, revising}, {u"lines"_s, lines}, {u"truncated"_s, d.truncated},
            {u"awaitingStaging"_s, d.isAwaitingStaging()}, {u"actionable"_s, d.isActionable()},
            {u"scope"_s, d.scope()}, {u"sessionId"_s, d.sessionId}, {u"changeId"_s, d.changeId},
            {u"requesterId"_s, optionalText(d.requesterId)}};
}

QVariantMap confirmCard(const AgentConfirmData &d)
{
    QString accent = u"accent"_s;
    if (d.checksState == "success"_L1)
        accent = u"success"_s;
    else if (d.checksState == "failure"_L1)
        accent = u"danger"_s;
    else if (d.checksState == "timed_out"_L1)
        accent = u"warning"_s;
    QStringList files;
    // The list stops at twelve paths and the next text counts the remainder: 15 files give twelve
    // rows and "…and 3 more", while exactly 12 give an empty text.
    for (qsizetype i = 0; i < d.files.size() && i < 12; ++i) {
        const QString &action = d.files[i].action;
        const QString marker = action == "delete"_L1 ? u"−"_s : action == "create"_L1 ? u"+"_s : u"±"_s;
        files.append(marker + u' ' + d.files[i].path);
    }
    const QString more = d.files.size() > 12 ? u"…and "_s + QString::number(d.files.size() - 12) + u" more"_s : QString();
    QString headline = u"Checks running…"_s;
    // This starting icon is the one for timed_out, which is why that branch replaces only the
    // headline. A pending card carries it as well, next to checksPending.
    QString checksIcon = u"timer_off"_s;
    if (d.checksState == "success"_L1) {
        headline = u"Checks passed"_s;
        checksIcon = u"check_circle"_s;
    } else if (d.checksState == "failure"_L1) {
        headline = u"Some checks failed"_s;
        checksIcon = u"cancel"_s;
    } else if (d.checksState == "timed_out"_L1) {
        headline = u"CI did not report in time"_s;
    }
    QVariantList checks;
    for (const AgentCheck &c : d.checks) {
        QString icon = u"pending"_s;
        QString color = u"textMuted"_s;
        // The conclusion is tested before the status, since a completed check usually has one.
        // Completed with another conclusion, or with none, becomes the warning icon; anything else
        // stays pending. A missing conclusion compares unequal to both strings.
        if (c.conclusion == u"success"_s) {
            icon = u"check_circle"_s;
            color = u"success"_s;
        } else if (c.conclusion == u"failure"_s) {
            icon = u"cancel"_s;
            color = u"danger"_s;
        } else if (c.status == "completed"_L1) {
            icon = u"remove_circle"_s;
            color = u"warning"_s;
        }
        checks.append(QVariantMap{{u"icon"_s, icon}, {u"colorRole"_s, color},
                                  {u"text"_s, c.name + AgentRules::checkDuration(c.durationMs)},
                                  {u"url"_s, c.url.value_or(QString())}});
    }
    // The "anyway" wording is the default, so it covers failure, timed_out and a state not known
    // here. Pending gets the plain label in a muted colour, as canOpenPr() is false then.
    QString openLabel = u"Open PR anyway"_s;
    QString openColor = u"warning"_s;
    if (d.checksState == "success"_L1) {
        openLabel = u"Open PR"_s;
        openColor = u"success"_s;
    } else if (d.checksState == "pending"_L1) {
        openLabel = u"Open PR"_s;
        openColor = u"textMuted"_s;
    }
    return {{u"kind"_s, u"agent_confirm"_s}, {u"accentRole"_s, accent}, {u"header"_s, u"Committed to "_s + d.branch},
            {u"files"_s, files}, {u"moreText"_s, more}, {u"checksPending"_s, d.checksState == "pending"_L1},
            {u"checksIcon"_s, checksIcon}, {u"headline"_s, headline}, {u"checks"_s, checks},
            {u"compareUrl"_s, d.compareUrl.value_or(QString())}, {u"actionable"_s, d.isActionable()},
            {u"canOpenPr"_s, d.canOpenPr()}, {u"openLabel"_s, openLabel}, {u"openColorRole"_s, openColor},
            {u"scope"_s, d.scope()}, {u"sessionId"_s, d.sessionId}, {u"requesterId"_s, optionalText(d.requesterId)}};
}

QVariantMap prCard(const AgentPrData &d)
{
    QString header = u"PR #"_s + QString::number(d.number);
    // With a title the header reads like "PR #12: Fix login"; without one it ends after the
    // number.
    if (d.title)
        header += u": "_s + *d.title;
    return {{u"kind"_s, u"agent_pr"_s}, {u"accentRole"_s, u"success"_s}, {u"header"_s, header},
            {u"draft"_s, d.draft}, {u"url"_s, d.url}, {u"sessionId"_s, d.sessionId}};
}

} // namespace

AgentModule::AgentModule(ApiClient &api, QObject *parent)
    : QObject(parent)
    , m_actions(api)
{
}

AgentModule *AgentModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().agent();
    // The container supplies this instance, so the QML engine must not take ownership and delete
    // it.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

void AgentModule::setCurrentUserId(const QString &id)
{
    // Setting the same id again emits nothing, so bindings are not evaluated for no reason.
    if (id == m_userId)
        return;
    m_userId = id;
    emit currentUserIdChanged();
}

// Looks only at the kind. A payload can pass here and still come back from card() as unsupported
// when a required field is missing.
bool AgentModule::canRender(const QVariant &metadata) const
{
    const auto m = objectOf(metadata);
    return m && AgentRules::canRender(*m);
}

QVariantMap AgentModule::cardOf(const QJsonObject &m)
{
    const QString kind = m.value("kind"_L1).toString();
    // Stays empty both for an unknown kind and for a known kind whose payload does not parse, so
    // one fallback at the end serves the two cases.
    std::optional<QVariantMap> out;
    if (kind == "agent_plan"_L1) {
        if (const auto d = AgentPlanData::tryParse(m))
            out = planCard(*d);
    } else if (kind == "agent_status"_L1) {
        if (const auto d = AgentStatusData::tryParse(m))
            out = statusCard(*d);
    } else if (kind == "agent_diff"_L1) {
        if (const auto d = AgentDiffData::tryParse(m))
            out = diffCard(*d);
    } else if (kind == "agent_confirm"_L1) {
        if (const auto d = AgentConfirmData::tryParse(m))
            out = confirmCard(*d);
    } else if (kind == "agent_pr"_L1) {
        if (const auto d = AgentPrData::tryParse(m))
            out = prCard(*d);
    }
    return out.value_or(QVariantMap{{u"kind"_s, u"unsupported"_s}});
}

QVariantMap AgentModule::card(const QVariant &metadata) const
{
    const auto m = objectOf(metadata);
    if (!m)
        return {{u"kind"_s, u"unsupported"_s}};
    return cardOf(*m);
}

QVariantMap AgentModule::diffToggle(int lineCount, bool truncated, bool expanded) const
{
    return diffToggleOf(lineCount, truncated, expanded);
}

QVariantMap AgentModule::diffToggleOf(int lineCount, bool truncated, bool expanded)
{
    const QString truncatedText = u"Patch truncated — the full diff appears on GitHub after commit"_s;
    // The limit is exclusive: 24 lines need no toggle, 25 do. With 30 lines the collapsed text is
    // "Show all 30 lines" and the expanded one "Show less". An expanded, truncated patch shows the
    // notice instead but stays clickable, so it can be folded again.
    if (lineCount > 24) {
        QString text = u"Show all "_s + QString::number(lineCount) + u" lines"_s;
        if (expanded)
            text = truncated ? truncatedText : u"Show less"_s;
        return {{u"visible"_s, true}, {u"text"_s, text}, {u"clickable"_s, true}, {u"colorRole"_s, u"accent"_s}};
    }
    // A short truncated patch has nothing to unfold, so its notice is plain text that cannot be
    // clicked.
    if (truncated)
        return {{u"visible"_s, true}, {u"text"_s, truncatedText}, {u"clickable"_s, false}, {u"colorRole"_s, u"textMuted"_s}};
    return {{u"visible"_s, false}, {u"text"_s, QString()}, {u"clickable"_s, false}, {u"colorRole"_s, u"textMuted"_s}};
}

bool AgentModule::isRequester(const QString &requesterId) const
{
    // Both ids must be non-empty; otherwise a card without a requester would match while no user
    // id is set.
    return !requesterId.isEmpty() && !m_userId.isEmpty() && requesterId == m_userId;
}

QJSValue AgentModule::start(const QString &channelId, const QString &prompt)
{
    // The operation may run after this object is gone, so it holds a guarded pointer and copies of
    // the strings. If the module has been destroyed before the call, nothing is posted.
    QPointer<AgentModule> self(this);
    return ViewOperation::start(this, [self, channelId, prompt]() -> QCoro::Task<QVariant> {
        if (self)
            co_await self->m_actions.start(channelId, prompt);
        co_return true;
    });
}

QJSValue AgentModule::act(const QString &sessionId, const QString &action, const QString &comment,
                          const QString &scope, const QString &changeId)
{
    QPointer<AgentModule> self(this);
    return ViewOperation::start(this, [self, sessionId, action, comment, scope, changeId]() -> QCoro::Task<QVariant> {
        if (self)
            co_await self->m_actions.act(sessionId, action, comment, scope, changeId);
        // The value says only that the call did not throw; it carries nothing from the server.
        // With the module already gone it is true as well.
        co_return true;
    });
}
