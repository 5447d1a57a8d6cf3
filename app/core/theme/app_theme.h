#pragma once

#include "core/theme/korva_colors.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantAnimation>

class ThemeModeNotifier;
class SystemAppearance;
class Motion;

// The active theme: which colour set is in force and the colours views draw with, interpolated over
// 200 ms when the set changes (at once while animations are off).
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(KorvaColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY darkChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY colorsChanged)

public:
    static constexpr int kThemeChangeMs = 200;

    AppTheme(ThemeModeNotifier &mode, SystemAppearance &system, Motion &motion, QObject *parent = nullptr);
    static AppTheme *create(QQmlEngine *, QJSEngine *);

    const KorvaColors &colors() const { return m_colors; }
    bool isDark() const { return m_dark; }
    bool increasedContrast() const { return m_contrast; }
    // Follows "a11y.increase_contrast"; the container wires it. The first value is set without
    // animating, so the first frame is drawn in the final colours.
    void setIncreasedContrast(bool on, bool animate = true);
    QColor shadow() const;

    // Which set a mode stands for, given the desktop's preference ("system" without one is dark).
    static bool resolvesToDark(const QString &mode, int systemScheme);

signals:
    void colorsChanged();
    void darkChanged();

private:
    void update();

    ThemeModeNotifier &m_mode;
    SystemAppearance &m_system;
    Motion &m_motion;
    void moveTo(const KorvaColors &target, bool animate = true);

    bool m_dark = true;
    bool m_contrast = false;
    KorvaColors m_colors;
    KorvaColors m_from;
    QVariantAnimation m_animation;
};
