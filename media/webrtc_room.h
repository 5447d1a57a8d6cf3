#pragma once

// A media room on WebRTC: the signalling client and one peer connection that the client offers,
// carrying the microphone out and every subscribed audio track in.

#include "features/voice/media/media_room.h"
#include "peer_connection.h"
#include "screen_capture.h"
#include "signal_client.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace media {

class WebRtcRoom : public MediaRoom {
    Q_OBJECT
    // What the test output measured, for tests that load the engine as a plug-in.
    Q_PROPERTY(double testOutputLevel READ testOutputLevel)
    Q_PROPERTY(double testOutputFrequency READ testOutputFrequency)

public:
    explicit WebRtcRoom(RoomOptions options, QObject *parent = nullptr);
    ~WebRtcRoom() override;

    QCoro::Task<> connect(QUrl url, QString token) override;
    QCoro::Task<> setMicrophoneEnabled(bool enabled, AudioCaptureOptions capture) override;
    QCoro::Task<> publishScreenShare(ScreenShareCaptureOptions capture, ScreenSharePublishOptions publish) override;
    QCoro::Task<> disableScreenShare() override;
    QCoro::Task<> selectAudioOutput(QString deviceId) override;
    QCoro::Task<> disconnect() override;

    QList<RemoteParticipant> remoteParticipants() const override;
    QStringList activeSpeakers() const override;
    double localAudioLevel() const override;

    void setAudioPlaybackEnabled(const QString &identity, const QString &trackSid, bool enabled) override;
    void setParticipantVolume(const QString &identity, double volume) override;
    void setVideoSink(const QString &trackSid, QObject *videoSink) override;

    double testOutputLevel() const;
    double testOutputFrequency() const;
    // When sounds began to play on the test output (see OutputMeter::onsets).
    std::vector<qint64> testOutputOnsets() const;
    QString localIdentity() const { return m_localIdentity; }
    // Tracks whose media arrives, by track sid.
    QStringList receivingTracks() const;
    // Video that arrives, by track sid; the local screen's preview for an empty sid. Null when none.
    VideoReceiver *videoReceiver(const QString &trackSid) const;
    // The local screen share's publication, empty while none is published.
    QString localScreenShareSid() const { return m_screenSid; }

    // Receive-only audio sections offered before the server asks for any.
    static constexpr int kInitialReceiveSlots = 3;

signals:
    // Internal: an answer to our offer `id` arrived, or a track publication was confirmed.
    void answerArrived(quint32 id, const QString &sdp);
    void trackPublished(const QString &cid, const QString &sid);

private:
    void onMessage(const livekit::SignalResponse &response);
    // The answer to offer `offerId` if it has come (and forgets those to earlier offers), else empty.
    QString takeAnswer(quint32 offerId);
    void announceDisplaySize(const QString &trackSid);
    void onLocalCandidate(const signal::IceCandidate &candidate);
    void mergeParticipant(const livekit::ParticipantInfo &info);
    void applyAudioSettings(const QString &identity);
    QString identityOfTrack(const QString &trackSid) const;
    void renegotiate();
    QCoro::Task<> negotiate();
    void fail(const QString &reason);
    void tearDown();

    RoomOptions m_options;
    std::unique_ptr<SignalClient> m_signal;
    std::unique_ptr<PeerConnection> m_peer;
    QString m_localSid;
    QString m_localIdentity;
    QHash<QString, livekit::ParticipantInfo> m_participants; // by participant sid
    QSet<QString> m_speakingSids;
    QHash<QString, double> m_volumes;                       // by identity
    QHash<QString, bool> m_playback;                        // by track sid
    QList<signal::IceCandidate> m_pendingCandidates;
    quint32 m_offerId = 0;
    bool m_negotiating = false;
    bool m_negotiationWanted = false;
    // The shared screen and its publication.
    std::unique_ptr<ScreenSource> m_screen;
    QString m_screenSid;
    bool m_screenStarting = false;
    QHash<QString, QPointer<QObject>> m_videoSinks; // by track sid; empty: the local preview
    QHash<quint32, QString> m_answers; // answers not yet taken, by offer id
    QHash<QString, QMetaObject::Connection> m_sizeWatches; // adaptive stream: each sink's shown size
    // The microphone's publication.
    QString m_micSid;
    bool m_micMuted = true;
    bool m_connected = false;
    bool m_leaving = false;
};

} // namespace media
