#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

// A GitHub answer whose value has the wrong type: the whole answer is refused, naming the key.
class GithubFormatError : public std::runtime_error {
public:
    explicit GithubFormatError(const QString &key)
        : std::runtime_error((QStringLiteral("unexpected type for \"") + key + QStringLiteral("\"")).toStdString())
        , m_key(key)
    {
    }
    const QString &key() const { return m_key; }

private:
    QString m_key;
};

// The repository a server is bound to, read from one entry of the bindings list.
struct RepoBinding {
    QString owner;
    QString name;
    QString channelId;

    // Only "owner/name" with two non-empty parts makes a binding.
    static std::optional<RepoBinding> tryParse(const QJsonObject &entry);
    QString displayName() const { return owner + u'/' + name; }
    QVariantMap toVariant() const;
    bool operator==(const RepoBinding &) const = default;
};

struct PullRequest {
    int number = 0;
    QString title = QStringLiteral("(untitled)");
    bool draft = false;
    QString login = QStringLiteral("unknown");
    QString headRef;
    QString baseRef;
    std::optional<QString> body;

    // Throws GithubFormatError when a present value has the wrong type.
    static PullRequest fromJson(const QJsonObject &json);
    QVariantMap toVariant() const;
    bool operator==(const PullRequest &) const = default;
};

struct PullRequestFile {
    QString filename;
    QString status = QStringLiteral("modified");
    int additions = 0;
    int deletions = 0;
    std::optional<QString> patch;

    static PullRequestFile fromJson(const QJsonObject &json);
    bool operator==(const PullRequestFile &) const = default;
};

struct PullsRequest {
    QString owner;
    QString repo;
    bool operator==(const PullsRequest &) const = default;
};

struct PullFilesRequest {
    QString owner;
    QString repo;
    int number = 0;
    bool operator==(const PullFilesRequest &) const = default;
};

enum class DiffLineKind { addition, deletion, context, hunk, meta };

struct DiffLine {
    DiffLineKind kind = DiffLineKind::context;
    QString text;
    bool operator==(const DiffLine &) const = default;
};

// Classifies each line of a patch by its first characters; no line numbers.
QList<DiffLine> parsePatch(const QString &patch);
QString diffLineKindName(DiffLineKind kind);

// The lists of the pull request answers ("pulls", "files"); absent lists are empty.
QList<PullRequest> pullRequestsFromAnswer(const QJsonValue &answer);
QList<PullRequestFile> pullRequestFilesFromAnswer(const QJsonValue &answer);
// The first entry of "webhooks" that makes a binding.
std::optional<RepoBinding> repoBindingFromAnswer(const QJsonValue &answer);
