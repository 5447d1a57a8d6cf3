/*
 * Resolves the chosen mode and the desktop's scheme to dark or light and moves the published
 * colours there. Changes of mode, scheme or contrast end in moveTo(), which sets the target at
 * once or animates to it. The animation looks its target up again on each tick from m_dark and
 * m_contrast, so both must be set before moveTo() runs.
 */
#include "core/theme/app_theme.h"

#include "core/platform/system_appearance.h"
#include "core/state/app_container.h"
#include "core/theme/theme_provider.h"
#include "core/theme/tokens.h"

using namespace Qt::StringLiterals;

AppTheme::AppTheme(ThemeModeNotifier &mode, SystemAppearance &system, Motion &motion, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_system(system)
    , m_motion(motion)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kThemeChangeMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        m_colors = KorvaColors::lerp(m_from, KorvaColors::forScheme(m_dark, m_contrast), t.toDouble());
        emit colorsChanged();
    });
    connect(&m_mode, &ThemeModeNotifier::modeChanged, this, &AppTheme::update);
    connect(&m_system, &SystemAppearance::schemeChanged, this, &AppTheme::update);

    // The first frame is drawn in the final colours: no animation from a default.
    m_dark = resolvesToDark(m_mode.mode(), int(m_system.scheme()));
    m_colors = m_dark ? KorvaColors::dark() : KorvaColors::light();
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    auto *theme = &AppContainer::instance().theme();
    // The container owns the theme; without this the QML engine would take ownership and delete
    // it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

QColor AppTheme::shadow() const
{
    // Opaque black on dark, black at 20 % (0x33 of 0xFF) on light.
    return m_dark ? QColor::fromRgba(0xFF000000) : QColor::fromRgba(0x33000000);
}

bool AppTheme::resolvesToDark(const QString &mode, int systemScheme)
{
    if (mode == "light"_L1)
        return false;
    if (mode == "system"_L1)
        return SystemAppearance::Scheme(systemScheme) != SystemAppearance::Scheme::Light;
    // An unrecognised mode string lands here too, together with the dark one.
    return true;
}

void AppTheme::update()
{
    const bool dark = resolvesToDark(m_mode.mode(), int(m_system.scheme()));
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    moveTo(KorvaColors::forScheme(m_dark, m_contrast));
}

void AppTheme::setIncreasedContrast(bool on, bool animate)
{
    if (on == m_contrast)
        return;
    m_contrast = on;
    moveTo(KorvaColors::forScheme(m_dark, m_contrast), animate);
}

void AppTheme::moveTo(const KorvaColors &target, bool animate)
{
    // Stopped in both cases: a running animation would otherwise overwrite colours set at once on
    // its next tick.
    m_animation.stop();
    if (!animate || m_motion.animationsDisabled()) {
        m_colors = target;
        emit colorsChanged();
        return;
    }
    m_from = m_colors; // a switch during a switch starts from what is on screen
    m_animation.start();
}
