#pragma once

#include <QDBusVariant>
#include <QObject>

// The desktop's preferred colour scheme, from the freedesktop appearance setting
// (org.freedesktop.appearance color-scheme via the settings portal). A desktop that offers none, or
// no session bus at all, counts as "no preference".
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    enum class Scheme { NoPreference, Dark, Light };

    explicit SystemAppearance(QObject *parent = nullptr);
    Scheme scheme() const { return m_scheme; }
    // The portal's numeric value: 1 prefers dark, 2 prefers light, anything else none.
    static Scheme fromPortalValue(uint value);

signals:
    void schemeChanged();

private slots:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void apply(Scheme scheme);
    Scheme m_scheme = Scheme::NoPreference;
};
