#pragma once

#include "core/settings/bool_pref_notifier.h"

// "compact_message_grouping": whether consecutive messages of one author share a header.
class CompactGroupingNotifier : public BoolPrefNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
public:
    explicit CompactGroupingNotifier(KeyValueStore &store, QObject *parent = nullptr)
        : BoolPrefNotifier(store, QStringLiteral("compact_message_grouping"), true, parent) {}
};
