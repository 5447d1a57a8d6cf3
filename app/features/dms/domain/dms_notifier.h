#pragma once

#include "features/dms/domain/dm_records.h"
#include "features/friends/domain/friends_providers.h"

#include <QCoro/QCoroTask>
#include <functional>

// The signed-in user's direct conversations, in the order the server lists them (it is never
// re-sorted here). Opening a conversation that is not listed yet puts it first without a reload.
class DmsNotifier : public FetchedListHolder {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the direct messages module")

public:
    // `selfId` names the signed-in user, so the views are told whom each conversation is with.
    DmsNotifier(ApiClient &api, std::function<QString()> selfId, QObject *parent = nullptr);

    const QList<DmInfo> &dms() const { return m_dms; }
    QVariantList items() const override;

    // The conversation with that user, made by the server when there is none yet.
    QCoro::Task<DmInfo> openDm(QString userId);

    // The conversation's title for a channel id, or empty when it is not listed.
    Q_INVOKABLE QString nameOf(const QString &channelId) const;

protected:
    void store(const QJsonArray &elements) override;

private:
    std::function<QString()> m_selfId;
    QList<DmInfo> m_dms;
};
