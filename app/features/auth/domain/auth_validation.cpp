/*
 * Checks form fields one by one without keeping state. Where a field has several rules, the first
 * broken one decides the message, so emptiness is tested before form.
 */
#include "features/auth/domain/auth_validation.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString AuthValidation::email(const QString &value)
{
    if (value.isEmpty())
        return u"Email is required"_s;
    if (!value.contains(u'@'))
        return u"Enter a valid email"_s;
    return {};
}

QString AuthValidation::loginPassword(const QString &value)
{
    return value.isEmpty() ? u"Password is required"_s : QString();
}

QString AuthValidation::username(const QString &value)
{
    // Compiled once and anchored at both ends: "jo_e1" passes, "jo-e" does not.
    static const QRegularExpression allowed(u"^[a-zA-Z0-9_]+$"_s);
    if (value.isEmpty())
        return u"Username is required"_s;
    if (value.size() < 3)
        return u"At least 3 characters"_s;
    if (!allowed.match(value).hasMatch())
        return u"Letters, numbers, and underscores only"_s;
    return {};
}

QString AuthValidation::newPassword(const QString &value)
{
    // Seven characters are refused and eight accepted; an empty value gets the same message.
    return value.size() < 8 ? u"At least 8 characters"_s : QString();
}

QString AuthValidation::confirmPassword(const QString &value, const QString &password)
{
    // Two empty fields match here; newPassword is what refuses them.
    return value != password ? u"Passwords do not match"_s : QString();
}

QString AuthValidation::resetEmail(const QString &value)
{
    return value.contains(u'@') ? QString() : u"Enter a valid email"_s;
}
