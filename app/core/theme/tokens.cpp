/*
 * Mirrors the reduced-motion preference in m_disabled: read once at construction, then kept
 * current by a watch whose signal makes bindings read the duration again.
 */
#include "core/theme/tokens.h"

#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "features/settings/domain/settings_model.h"

Motion::Motion(PrefsController &prefs, QObject *parent)
    : QObject(parent)
    , m_disabled(prefs.get(GeneralPrefs::reducedMotion).toBool())
{
    prefs.watch(GeneralPrefs::reducedMotion, this, [this](const QVariant &value) {
        m_disabled = value.toBool();
        emit durationChanged();
    });
}

Motion *Motion::create(QQmlEngine *, QJSEngine *)
{
    auto *motion = &AppContainer::instance().motion();
    // The container hands out this object, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}
