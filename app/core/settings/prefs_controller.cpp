/*
 * Mirrors the key-value store in m_values and answers typed reads from that mirror, which load
 * fills. set and reset change the store first and then publish the new mirror with prefChanged, so
 * a failed write leaves readers with the old value. They throw on failure; setPref, resetPref and
 * resetAll wrap them for screens and log or show a toast instead. PrefValue ties one key to the
 * controller for QML and refreshes itself on prefChanged.
 */
#include "core/settings/prefs_controller.h"

#include "core/platform/key_value_store.h"
#include "core/state/app_container.h"
#include "features/settings/domain/settings_model.h"

#include "shared/widgets/app_toast.h"

#include <QJSEngine>
#include <QtDebug>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Two values that both lack a supported kind do not count as the same kind.
bool sameKind(const QVariant &stored, const QVariant &wanted)
{
    const auto a = KeyValueStore::kindOf(stored);
    return a && a == KeyValueStore::kindOf(wanted);
}

// QML hands arrays over as variant lists; the store keeps lists of texts.
QVariant fromQml(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        for (const auto &item : value.toList()) {
            // One item that is not a text sends the whole list back as it came, never partly
            // converted. An empty list becomes an empty list of texts.
            if (item.typeId() != QMetaType::QString)
                return value;
            texts << item.toString();
        }
        return texts;
    }
    // An array still wrapped in a script value is unpacked to a variant list first and then takes
    // the branch above.
    if (value.canConvert<QJSValue>()) {
        const auto js = value.value<QJSValue>();
        if (js.isArray())
            return fromQml(js.toVariant());
    }
    return value;
}

// The value as the preference's kind stores it: QML numbers arrive as doubles.
QVariant asPrefKind(const Pref &pref, const QVariant &value)
{
    // Only a double meant for an integer preference is converted; other combinations pass through
    // unchanged.
    if (KeyValueStore::kindOf(pref.defaultValue) != KeyValueStore::Kind::Int
        || KeyValueStore::kindOf(value) != KeyValueStore::Kind::Double)
        return value;
    const double number = value.toDouble();
    // 2^63 itself is not representable as qint64, hence the strict upper bound.
    constexpr double limit = 9223372036854775808.0;
    // 3.0 passes and becomes 3, while 2.5, NaN and infinity throw. The range has to be checked
    // before the cast below, which is undefined for a double that does not fit; -2^63 fits exactly
    // and is allowed.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit) {
        throw std::invalid_argument(QStringLiteral("Preference \"%1\" takes a whole number, not %2")
                                        .arg(pref.key, QString::number(number, 'g', 17))
                                        .toStdString());
    }
    return QVariant(qint64(number));
}

} // namespace

void reportPrefWriteFailure(const QString &key, const std::exception &error)
{
    qWarning().noquote() << "[Prefs] could not save" << key << "-" << error.what();
    showApplicationToast(u"Could not save the setting."_s, ToastKind::Error);
}

PrefsController::PrefsController(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

PrefsController *PrefsController::create(QQmlEngine *, QJSEngine *)
{
    auto *prefs = &AppContainer::instance().prefs();
    // The container owns this object; without the call the QML engine would treat the returned
    // singleton as its own and delete it.
    QJSEngine::setObjectOwnership(prefs, QJSEngine::CppOwnership);
    return prefs;
}

void PrefsController::load()
{
    const auto before = m_values;
    m_values = m_store.all();
    // Watchers made before the load see the stored values arrive like any other change.
    auto keys = before.keys();
    // Old and new keys are joined, so a key that vanished from the store is announced too.
    // Unchanged keys are announced as well; watch filters those out.
    keys += m_values.keys();
    keys.removeDuplicates();
    for (const auto &key : std::as_const(keys))
        emit prefChanged(key);
    emit loaded();
}

QVariant PrefsController::get(const Pref &pref) const
{
    const auto it = m_values.constFind(pref.key);
    // A stored value of another kind is passed over, so readers can rely on getting the kind of
    // the default.
    if (it != m_values.constEnd() && sameKind(*it, pref.defaultValue))
        return *it;
    return pref.defaultValue;
}

void PrefsController::set(const Pref &pref, const QVariant &given)
{
    const auto kind = KeyValueStore::kindOf(given);
    if (!kind) {
        throw std::invalid_argument(
            QStringLiteral("Unsupported value for preference \"%1\": type %2; supported kinds are boolean, integer, double, text and list of texts")
                .arg(pref.key, QString::fromLatin1(given.isValid() ? given.typeName() : "null"))
                .toStdString());
    }
    const QVariant value = asPrefKind(pref, given);
    m_store.setValue(pref.key, value); // throws on failure, leaving the mirror untouched
    auto next = m_values;
    // Read back, so that the mirror holds what the store kept; the written value stands in only
    // when the store returns nothing.
    next.insert(pref.key, m_store.value(pref.key).value_or(value));
    publish(std::move(next), pref.key);
}

void PrefsController::reset(const Pref &pref)
{
    // If this throws, the mirror stays as it was and no signal goes out.
    m_store.remove(pref.key);
    auto next = m_values;
    next.remove(pref.key);
    publish(std::move(next), pref.key);
}

bool PrefsController::isModified(const Pref &pref) const
{
    const auto it = m_values.constFind(pref.key);
    if (it == m_values.constEnd() || !sameKind(*it, pref.defaultValue))
        return false;
    // A stored list counts as modified even when it equals the default; a stored value of another
    // kind counts only when it differs.
    if (KeyValueStore::kindOf(*it) == KeyValueStore::Kind::TextList)
        return true;
    return *it != pref.defaultValue;
}

QMetaObject::Connection PrefsController::watch(const Pref &pref, QObject *context, std::function<void(const QVariant &)> onChange)
{
    // Starts with the current value, so onChange first runs on a real change. The shared pointer
    // lets the lambda, which is not mutable, update it between calls.
    auto last = std::make_shared<QVariant>(get(pref));
    return connect(this, &PrefsController::prefChanged, context, [this, pref, last, onChange = std::move(onChange)](const QString &key) {
        if (key != pref.key)
            return;
        QVariant now = get(pref);
        // The types are compared too, because QVariant treats an integer 1 and a double 1.0 as
        // equal. Resetting a preference whose stored value equals the default stops here.
        if (now == *last && now.typeId() == last->typeId())
            return;
        *last = now;
        onChange(now);
    });
}

void PrefsController::publish(QHash<QString, QVariant> next, const QString &key)
{
    // The mirror is replaced before the signal, because listeners call get while handling it.
    m_values = std::move(next);
    emit prefChanged(key);
}

void PrefsController::setPref(const QString &key, const QVariant &value)
{
    const auto pref = findGeneralPref(key);
    if (!pref) {
        qWarning().noquote() << "[Prefs] unknown preference" << key;
        return;
    }
    // invalid_argument has to be caught before std::exception, its base class, or a value of the
    // wrong kind would show the user a toast.
    try {
        set(*pref, fromQml(value));
    } catch (const std::invalid_argument &e) {
        // A screen handing over a value of the wrong kind: nothing to tell the user.
        qWarning().noquote() << "[Prefs]" << e.what();
    } catch (const std::exception &e) {
        reportPrefWriteFailure(key, e);
    }
}

void PrefsController::resetPref(const QString &key)
{
    const auto pref = findGeneralPref(key);
    if (!pref)
        return;
    try {
        reset(*pref);
    } catch (const std::exception &e) {
        reportPrefWriteFailure(key, e);
    }
}

void PrefsController::resetAll()
{
    // Every preference that can be reset is, even after one failed; the user hears of it once.
    std::optional<QString> failedKey;
    QString reason;
    for (const auto &pref : generalPrefs()) {
        try {
            reset(pref);
        } catch (const std::exception &e) {
            if (!failedKey) {
                failedKey = pref.key;
                // The text is copied because the exception is gone after this block; the report
                // after the loop wraps it in a new one.
                reason = QString::fromUtf8(e.what());
            }
        }
    }
    if (failedKey)
        reportPrefWriteFailure(*failedKey, std::runtime_error(reason.toStdString()));
}

// --- PrefValue -----------------------------------------------------------------------------------

PrefValue::PrefValue(QObject *parent)
    : QObject(parent)
{
}

void PrefValue::setKey(const QString &key)
{
    if (key == m_pref.key)
        return;
    auto &prefs = AppContainer::instance().prefs();
    // Without this, the connection for the earlier key would stay and each change would refresh
    // twice.
    disconnect(m_watch);
    // An unknown key gets a preference without a default; set on it ends in the warning logged by
    // setPref.
    m_pref = findGeneralPref(key).value_or(Pref{key, {}});
    m_watch = connect(&prefs, &PrefsController::prefChanged, this, [this](const QString &changed) {
        if (changed == m_pref.key)
            refresh();
    });
    emit keyChanged();
    refresh();
}

void PrefValue::refresh()
{
    auto &prefs = AppContainer::instance().prefs();
    const QVariant value = prefs.get(m_pref);
    const bool modified = prefs.isModified(m_pref);
    if (value != m_value || value.typeId() != m_value.typeId()) {
        m_value = value;
        emit valueChanged();
    }
    // Checked apart from the value, since either can change alone: storing a list equal to its
    // default changes only this flag.
    if (modified != m_modified) {
        m_modified = modified;
        emit modifiedChanged();
    }
}

void PrefValue::set(const QVariant &value)
{
    // m_value is not touched here. The new value comes back through prefChanged and refresh, so
    // after a failed write the old one stays.
    AppContainer::instance().prefs().setPref(m_pref.key, value);
}

void PrefValue::reset()
{
    AppContainer::instance().prefs().resetPref(m_pref.key);
}
