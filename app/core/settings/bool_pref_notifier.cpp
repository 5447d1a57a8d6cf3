#include "core/settings/bool_pref_notifier.h"

#include "core/platform/key_value_store.h"

BoolPrefNotifier::BoolPrefNotifier(KeyValueStore &store, QString key, bool defaultValue, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_key(std::move(key))
    , m_value(m_store.getBool(m_key).value_or(defaultValue))
{
}

void BoolPrefNotifier::set(bool value)
{
    m_store.setValue(m_key, value);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}
