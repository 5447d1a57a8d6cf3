/*
 * Holds one yes/no preference over the key-value store. The store is read once, in the
 * constructor; set writes there first and changes the held value only when that worked.
 */
#include "core/settings/bool_pref_notifier.h"

#include "core/platform/key_value_store.h"
#include "core/settings/prefs_controller.h"

// The initializer of m_value reads m_store and m_key, so both must stay declared before it.
BoolPrefNotifier::BoolPrefNotifier(KeyValueStore &store, QString key, bool defaultValue, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_key(std::move(key))
    , m_value(m_store.getBool(m_key).value_or(defaultValue))
{
}

void BoolPrefNotifier::set(bool value)
{
    try {
        m_store.setValue(m_key, value);
    } catch (const std::exception &error) {
        // Called from screens: a failed write is reported, never thrown into QML.
        reportPrefWriteFailure(m_key, error);
        return;
    }
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}
