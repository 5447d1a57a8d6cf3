#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QQmlEngine>

class PrefsController;

// The standard animation of the custom controls: 90 ms, ease-out cubic; zero while the user has
// asked for reduced motion (the app's own preference replaces the desktop's).
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QEasingCurve::Type easing READ easing CONSTANT)
    Q_PROPERTY(bool animationsDisabled READ animationsDisabled NOTIFY durationChanged)

public:
    static constexpr int kStandardMs = 90;

    explicit Motion(PrefsController &prefs, QObject *parent = nullptr);
    static Motion *create(QQmlEngine *, QJSEngine *);

    static int of(bool animationsDisabled) { return animationsDisabled ? 0 : kStandardMs; }
    int duration() const { return of(m_disabled); }
    QEasingCurve::Type easing() const { return QEasingCurve::OutCubic; }
    bool animationsDisabled() const { return m_disabled; }

signals:
    void durationChanged();

private:
    bool m_disabled = false;
};
