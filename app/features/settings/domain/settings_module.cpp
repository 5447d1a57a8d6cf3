/*
 * Backs the settings page with two kinds of values. StoredSetting wraps one key of the key-value
 * store, checks what it reads or is given against its default's type, and signals real changes;
 * SettingsModule owns six of them and finds them by key. The general preferences go through the
 * container's preferences controller instead, and the remaining methods pass on to the router, the
 * sign-in notifier or the clipboard, or compute texts and bitrates for screen sharing.
 */
#include "features/settings/domain/settings_module.h"

#include "core/platform/key_value_store.h"
#include "core/router/app_router.h"
#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "deployment_defaults.h"
#include "features/auth/domain/auth_provider.h"
#include "features/settings/domain/settings_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QtDebug>
#include <cmath>

using namespace Qt::StringLiterals;

StoredSetting::StoredSetting(KeyValueStore &store, QString key, QVariant defaultValue, double minimum, double maximum,
                             QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_key(std::move(key))
    , m_default(std::move(defaultValue))
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    // A stored value of another kind than the default is ignored, not converted, and the store is
    // left as it was. One of the right kind is still clamped, so a brightness stored as 0.3 is
    // read as 0.5.
    const auto stored = m_store.value(m_key);
    m_value = stored && KeyValueStore::kindOf(*stored) == KeyValueStore::kindOf(m_default) ? normalised(*stored)
                                                                                            : m_default;
}

QVariant StoredSetting::normalised(const QVariant &value) const
{
    QVariant out = value;
    // A failed convert may already have altered `out`, so the default is returned in its place.
    if (!out.convert(m_default.metaType()))
        return m_default;
    // The range counts only for a double default and a maximum above the minimum; equal bounds
    // mean no limit.
    if (m_maximum > m_minimum && m_default.typeId() == QMetaType::Double)
        out = std::clamp(out.toDouble(), m_minimum, m_maximum);
    return out;
}

void StoredSetting::set(const QVariant &value)
{
    // A script's value can arrive wrapped in a QJSValue, which must be unwrapped before it can be
    // converted to the default's type.
    const QVariant next = normalised(value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value);
    // Storing comes first: if it throws, the old value stays and no signal goes out, so views
    // never show a value that was not stored.
    try {
        m_store.setValue(m_key, next);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[Settings] could not store" << m_key << e.what();
        return;
    }
    // Checked after the write on purpose: with a default standing in for an unusable stored value,
    // setting that same default still replaces the stored one.
    if (next == m_value)
        return;
    m_value = next;
    emit valueChanged();
}

SettingsModule::SettingsModule(AppContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    auto &store = container.store();
    m_noiseSuppression = std::make_unique<StoredSetting>(store, u"noise_suppression"_s, true);
    m_echoCancellation = std::make_unique<StoredSetting>(store, u"echo_cancellation"_s, true);
    m_autoGain = std::make_unique<StoredSetting>(store, u"auto_gain_control"_s, true);
    m_shareBrightness = std::make_unique<StoredSetting>(store, u"screen_share_brightness"_s, 1.0, 0.5, 1.0);
    m_shareResolution = std::make_unique<StoredSetting>(store, u"screen_share_resolution"_s, u"p1080"_s);
    m_shareFps = std::make_unique<StoredSetting>(store, u"screen_share_fps"_s, qint64(30));
    // stored() hands these to scripts; without this the script engine would take them as its own
    // and delete them on its next collection while the module still points at them.
    for (const auto *setting : {&m_noiseSuppression, &m_echoCancellation, &m_autoGain, &m_shareBrightness,
                                &m_shareResolution, &m_shareFps})
        QJSEngine::setObjectOwnership(setting->get(), QJSEngine::CppOwnership);
}

SettingsModule::~SettingsModule() = default;

SettingsModule *SettingsModule::create(QQmlEngine *, QJSEngine *)
{
    // Script and C++ share the container's instance, so the engine must not delete it.
    auto *module = AppContainer::instance().settings();
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

QString SettingsModule::version()
{
    return QStringLiteral(OSTREL_VERSION);
}

StoredSetting *SettingsModule::stored(const QString &key) const
{
    // A new setting has to be added here as well as in the constructor, or its key gives nullptr.
    for (const auto *setting : {&m_noiseSuppression, &m_echoCancellation, &m_autoGain, &m_shareBrightness,
                                &m_shareResolution, &m_shareFps})
        if ((*setting)->key() == key)
            return setting->get();
    return nullptr;
}

void SettingsModule::openSettings()
{
    ::openSettings(*m_container.router());
}

void SettingsModule::closeSettings()
{
    ::closeSettings(*m_container.router());
}

void SettingsModule::resetAllSettings()
{
    auto &prefs = m_container.prefs();
    // Only the registry is reset: increaseContrast and the settings behind stored() keep their
    // values.
    for (const auto &pref : generalPrefs())
        prefs.reset(pref);
}

void SettingsModule::setServerMuted(const QString &serverId, bool muted)
{
    auto &prefs = m_container.prefs();
    QStringList ids = prefs.get(GeneralPrefs::mutedServers).toStringList();
    // Removing first keeps each id single when a muted server is muted again, and sorting makes
    // the list independent of the order of muting. With "b" muted, muting "a" saves a, b.
    ids.removeAll(serverId);
    if (muted)
        ids.append(serverId);
    ids.sort();
    prefs.set(GeneralPrefs::mutedServers, ids);
}

void SettingsModule::setIntPref(const QString &key, int value)
{
    m_container.prefs().setPref(key, QVariant::fromValue(qint64(value)));
}

void SettingsModule::copyText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void SettingsModule::logout()
{
    m_container.auth()->submitLogout();
}

QString SettingsModule::brightnessDescription(double brightness)
{
    // Full brightness means no dimming, so the general hint is shown; 0.75 gives "dimmed to 75%".
    if (brightness >= 1.0)
        return u"Dim shared screens that arrive over-exposed"_s;
    return u"Shared screens dimmed to %1%"_s.arg(qRound(brightness * 100));
}

int SettingsModule::shareMaxBitrateKbps(const QString &resolution, int fps)
{
    // An unrecognised resolution gets the middle rate of 4000.
    const int base = resolution == "p720"_L1 ? 2500 : resolution == "p1440"_L1 ? 6000 : 4000;
    // The exponent below 1 makes the rate grow more slowly than the frame rate: 60 fps gives a
    // factor of about 1.62, so a base of 4000 becomes 6498 kbps.
    const double factor = fps == 30 ? 1.0 : std::pow(fps / 30.0, 0.7);
    return int(std::round(base * factor));
}

QString SettingsModule::shareQualityDescription(const QString &resolution, int fps)
{
    if (fps <= 30)
        return u"What your shared screen is captured and sent at"_s;
    // For "p1080" at 60 fps, 6498 kbps is shown as 6.5 Mbps.
    const double mbps = shareMaxBitrateKbps(resolution, fps) / 1000.0;
    return u"Smooth motion, at about %1 Mbps up and a heavier CPU load"_s.arg(mbps, 0, 'f', 1);
}
