#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace media {
class MicrophoneStream;
}

// The device panel's microphone test: the chosen input opened with the current processing, and
// its level as the host measures it on the "korva/mic_level" channel. Exists only while its panel
// shows; stopping (or going away) closes the microphone.
class MicrophoneTest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)

public:
    static inline const QString channelName = QStringLiteral("korva/mic_level");

    explicit MicrophoneTest(QObject *parent = nullptr);
    ~MicrophoneTest() override;

    bool testing() const { return m_testing; }
    double level() const { return m_level; }

    // `deviceId` empty or "default": the system's default input.
    Q_INVOKABLE void start(const QString &deviceId);
    Q_INVOKABLE void stop();
    QCoro::Task<> run(QString deviceId);

signals:
    void testingChanged();
    void levelChanged();
    // For the error toast: "Could not open the microphone: <error>".
    void failed(const QString &message);

private:
    void setLevel(double level);
    std::unique_ptr<media::MicrophoneStream> m_stream;
    std::function<void()> m_cancelLevels;
    bool m_testing = false;
    double m_level = 0;
    quint64 m_generation = 0;
};
