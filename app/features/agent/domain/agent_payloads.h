#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The agent's card payloads, read from a message's metadata. Text fields are taken only when they
// are strings; integer fields accept an integer or a string holding one. tryParse answers nothing
// when the kind differs or a required field is missing; list elements that are not objects, or lack
// their own required text, are skipped.

struct AgentPlanStep {
    QString description;
    QStringList paths;
    bool operator==(const AgentPlanStep &) const = default;
};

struct AgentPlanData {
    QString sessionId;
    QString state;
    int revision = 1;
    QString title = QStringLiteral("Plan");
    QString summary;
    QList<AgentPlanStep> steps;
    std::optional<QString> requesterId;

    static std::optional<AgentPlanData> tryParse(const QJsonObject &metadata);
    QString scope() const;
};

struct AgentLogEntry {
    QString text;
    bool operator==(const AgentLogEntry &) const = default;
};

struct AgentStatusData {
    QString sessionId;
    QString state;
    QString stageLabel;
    QList<AgentLogEntry> log;
    std::optional<QString> error;
    std::optional<QString> requesterId;

    static std::optional<AgentStatusData> tryParse(const QJsonObject &metadata);
    bool isWorking() const;
    bool isTerminal() const;
};

struct AgentDiffData {
    QString sessionId;
    QString changeId;
    QString path;
    QString action = QStringLiteral("update");
    QString status = QStringLiteral("proposed");
    std::optional<QString> sessionState;
    int revision = 1;
    QString patch;
    bool truncated = false;
    int additions = 0;
    int deletions = 0;
    std::optional<QString> reason;
    std::optional<QString> comment;
    std::optional<QString> requesterId;

    static std::optional<AgentDiffData> tryParse(const QJsonObject &metadata);
    bool isResolved() const;
    bool isActionable() const;
    bool isAwaitingStaging() const;
    QString scope() const;
};

struct AgentConfirmFile {
    QString path;
    QString action = QStringLiteral("update");
    bool operator==(const AgentConfirmFile &) const = default;
};

struct AgentCheck {
    QString name;
    QString status = QStringLiteral("queued");
    std::optional<QString> conclusion;
    std::optional<QString> url;
    std::optional<qint64> durationMs;
    bool operator==(const AgentCheck &) const = default;
};

struct AgentConfirmData {
    QString sessionId;
    QString state = QStringLiteral("checks_running");
    QString branch;
    std::optional<QString> compareUrl;
    QString checksState = QStringLiteral("pending");
    QList<AgentConfirmFile> files;
    QList<AgentCheck> checks;
    std::optional<QString> headSha;
    std::optional<QString> requesterId;

    static std::optional<AgentConfirmData> tryParse(const QJsonObject &metadata);
    bool isActionable() const;
    bool canOpenPr() const;
    QString scope() const;
};

struct AgentPrData {
    QString sessionId;
    int number = 0;
    QString url;
    std::optional<QString> title;
    bool draft = true;

    static std::optional<AgentPrData> tryParse(const QJsonObject &metadata);
};

namespace AgentRules {
// Whether a message's metadata is one of the agent's cards.
bool canRender(const QJsonObject &metadata);
// The idempotency key of one click: the same for a repeated click on the same card state.
QString nonce(const QString &sessionId, const QString &action, const QString &changeId, const QString &scope,
              const QString &comment);
// A stable decimal hash of a comment (FNV-1a over its UTF-8 bytes).
QString commentHash(const QString &comment);
// " · 1m 1s" and the like; empty without a duration.
QString checkDuration(std::optional<qint64> ms);
// The line a plan card shows outside review.
QString planStateLine(const QString &state);
} // namespace AgentRules
