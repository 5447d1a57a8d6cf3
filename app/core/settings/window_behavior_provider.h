#pragma once

#include "core/settings/bool_pref_notifier.h"

// "close_to_tray": closing the window hides it to the tray instead of quitting.
class CloseToTrayNotifier : public BoolPrefNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
public:
    explicit CloseToTrayNotifier(KeyValueStore &store, QObject *parent = nullptr)
        : BoolPrefNotifier(store, QStringLiteral("close_to_tray"), true, parent) {}
};

// "remember_panel_widths": whether pane widths are read from and written to the store.
class RememberPanelWidthsNotifier : public BoolPrefNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
public:
    explicit RememberPanelWidthsNotifier(KeyValueStore &store, QObject *parent = nullptr)
        : BoolPrefNotifier(store, QStringLiteral("remember_panel_widths"), true, parent) {}
};
