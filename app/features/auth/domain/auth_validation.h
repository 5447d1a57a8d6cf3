#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The sign-in forms' field rules. Each answers the message to show under the field, or an empty
// text when the value is acceptable. They run when the user submits, not while typing.
class AuthValidation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString email(const QString &value);
    Q_INVOKABLE static QString loginPassword(const QString &value);
    Q_INVOKABLE static QString username(const QString &value);
    Q_INVOKABLE static QString newPassword(const QString &value);
    Q_INVOKABLE static QString confirmPassword(const QString &value, const QString &password);
    // The reset form asks only for an "@", and says the same when the field is empty.
    Q_INVOKABLE static QString resetEmail(const QString &value);
};
