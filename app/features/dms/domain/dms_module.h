#pragma once

#include "features/dms/domain/dms_notifier.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <memory>

class ApiClient;
class NotificationsNotifier;

// The direct messages feature for QML: the signed-in user's conversations and opening one with
// someone. The list is made on first use and dropped when someone else signs in; the server's
// word that a conversation was started with the user makes it load again.
class DmsModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DmsNotifier *dmsProvider READ dmsProvider NOTIFY providersChanged)

public:
    // `selfId` names whoever is signed in; `events` tells when the list changed on the server (none
    // in tests that need no events).
    DmsModule(ApiClient &api, std::function<QString()> selfId, NotificationsNotifier *events,
              QObject *parent = nullptr);
    ~DmsModule() override;
    static DmsModule *create(QQmlEngine *, QJSEngine *);

    DmsNotifier *dmsProvider();

    // The one-to-one conversation with that user: the listed one when the server answers with it,
    // else a new one, which then heads the list.
    QCoro::Task<DmInfo> openDm(QString userId);

    // Forgets the list; the next use loads it for whoever is signed in then.
    void reset();

    // For views: a promise of { ok, value: the conversation id } or { ok: false, error } (ViewOperation).
    Q_INVOKABLE QJSValue openDmFromView(const QString &userId);

    // A tile's presence dot for its peer (a member object), given the live presence map (user id
    // to status index): -1 for none.
    Q_INVOKABLE int peerPresence(const QVariantMap &peer, const QVariantMap &livePresence) const;

signals:
    void providersChanged();

private:
    ApiClient &m_api;
    std::function<QString()> m_selfId;
    std::unique_ptr<DmsNotifier> m_dms;
};
