#pragma once

#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <optional>

// One backend component as the health answer lists it.
struct StatusComponent {
    Q_GADGET
    QML_VALUE_TYPE(statusComponent)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString detail READ detailOrEmpty CONSTANT)
    Q_PROPERTY(QString latencyLabel READ latencyLabel CONSTANT)
    Q_PROPERTY(QString iconName READ iconName CONSTANT)
    Q_PROPERTY(QString colorRole READ colorRole CONSTANT)

public:
    QString label;
    QString status = QStringLiteral("unknown");
    std::optional<QString> detail;
    std::optional<double> latencyMs;

    static StatusComponent fromJson(const QJsonObject &json);
    QString detailOrEmpty() const { return detail.value_or(QString()); }
    // "12.0 ms", or empty when the latency is unknown.
    QString latencyLabel() const;
    // A check, a cross, a dash or a question mark, and the colour role it is drawn in.
    QString iconName() const;
    QString colorRole() const;
    bool operator==(const StatusComponent &) const = default;
};

// The backend's health: overall state, version, uptime, online users and its components.
struct ServerStatus {
    Q_GADGET
    QML_VALUE_TYPE(serverStatus)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString version MEMBER version CONSTANT)
    Q_PROPERTY(QString uptimeLabel READ uptimeLabel CONSTANT)
    Q_PROPERTY(QVariantList components READ componentList CONSTANT)
    Q_PROPERTY(QString summaryLine READ summaryLine CONSTANT)
    Q_PROPERTY(QString headline READ headline CONSTANT)
    Q_PROPERTY(QString headlineRole READ headlineRole CONSTANT)

public:
    QString status = QStringLiteral("unknown");
    QString version = QStringLiteral("unknown");
    qint64 uptimeSeconds = 0;
    QList<StatusComponent> components;
    std::optional<int> online;

    // Throws JsonFormatError when a field has the wrong kind.
    static ServerStatus fromJson(const QJsonObject &json);
    QString uptimeLabel() const { return uptimeLabelFor(uptimeSeconds); }
    static QString uptimeLabelFor(qint64 seconds);
    // "up 1d 1h · v1.2.0 · 3 online"
    QString summaryLine() const;
    QVariantList componentList() const;
    // The overall verdict and the colour role it is written in.
    QString headline() const;
    QString headlineRole() const;
    bool operator==(const ServerStatus &) const = default;
};
