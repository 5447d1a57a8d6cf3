/*
 * Holds the theme mode, read from the store once at construction. A change is validated, then
 * stored, then taken over and announced, so a failed write leaves the current mode in place and
 * emits nothing.
 */
#include "core/theme/theme_provider.h"

#include "core/platform/key_value_store.h"
#include "core/settings/prefs_controller.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

static const auto kThemeModeKey = u"theme_mode"_s;

ThemeModeNotifier::ThemeModeNotifier(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    const QString stored = m_store.getString(kThemeModeKey).value_or(QString());
    m_mode = isValidMode(stored) ? stored : u"dark"_s;
}

bool ThemeModeNotifier::isValidMode(const QString &mode)
{
    return mode == "light"_L1 || mode == "dark"_L1 || mode == "system"_L1;
}

void ThemeModeNotifier::setThemeMode(const QString &mode)
{
    if (!isValidMode(mode)) {
        const QString message = u"Unknown theme mode \"%1\""_s.arg(mode);
        // With a QML engine attached the error becomes a JavaScript exception; a plain C++ caller
        // gets the C++ one.
        if (auto *engine = qjsEngine(this)) {
            engine->throwError(message);
            return;
        }
        throw std::invalid_argument(message.toStdString());
    }
    try {
        m_store.setValue(kThemeModeKey, mode);
    } catch (const std::exception &error) {
        // Called from the settings screen: a failed write is reported, never thrown into QML.
        reportPrefWriteFailure(kThemeModeKey, error);
        return;
    }
    // Compared only after the write, so choosing "dark" still replaces an invalid stored value
    // that was merely read as "dark".
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}
