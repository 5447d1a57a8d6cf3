#pragma once

#include "core/settings/bool_pref_notifier.h"

// "voice_sounds": the join and leave sounds of voice channels.
class VoiceSoundsNotifier : public BoolPrefNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
public:
    explicit VoiceSoundsNotifier(KeyValueStore &store, QObject *parent = nullptr)
        : BoolPrefNotifier(store, QStringLiteral("voice_sounds"), true, parent) {}
};

// "notification_sounds": the sound of messages, mentions and friend requests.
class NotificationSoundsNotifier : public BoolPrefNotifier {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
public:
    explicit NotificationSoundsNotifier(KeyValueStore &store, QObject *parent = nullptr)
        : BoolPrefNotifier(store, QStringLiteral("notification_sounds"), true, parent) {}
};
