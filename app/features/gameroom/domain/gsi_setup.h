#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

class GameRoomModule;

// Where Steam keeps its libraries on this machine: the Steam folders under `home` (native and
// Flatpak installs) and every library that their libraryfolders.vdf lists.
QStringList steamLibraries(const QString &home);
// The game's cfg folder in the first library that has Counter-Strike installed; empty when none does.
QString cs2ConfigFolder(const QStringList &libraries);
// Writes `content` as `filename` into `folder`. The name must be a plain .cfg file name, so an
// answer of the server can never write anywhere else. The written path, or empty on failure.
QString writeGameStateConfig(const QString &folder, const QString &filename, const QString &content);

// The live match tracking dialog's state: the personal game-state config the backend makes, and
// the two ways to put it in place (copy it, or write it into the game's cfg folder when the game is
// found on this machine).
class GsiSetupFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool needsLink READ needsLink NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString filename READ filename NOTIFY changed)
    Q_PROPERTY(QString config READ config NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // The game's cfg folder found on this machine, or empty.
    Q_PROPERTY(QString gameFolder READ gameFolder NOTIFY changed)
    // Where the config was written, or empty; and why writing failed, or empty.
    Q_PROPERTY(QString writtenPath READ writtenPath NOTIFY changed)
    Q_PROPERTY(QString writeError READ writeError NOTIFY changed)

public:
    explicit GsiSetupFlow(QObject *parent = nullptr);
    explicit GsiSetupFlow(GameRoomModule *module, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool needsLink() const { return m_needsLink; }
    QString error() const { return m_error; }
    QString filename() const { return m_filename; }
    QString config() const { return m_config; }
    bool copied() const { return m_copied; }
    QString gameFolder() const { return m_gameFolder; }
    QString writtenPath() const { return m_writtenPath; }
    QString writeError() const { return m_writeError; }

    Q_INVOKABLE void run(const QString &channelId);
    QCoro::Task<> setup(QString channelId);
    Q_INVOKABLE void copy();
    Q_INVOKABLE void writeToGame();
    Q_INVOKABLE void preview(const QVariantMap &state);

signals:
    void changed();

private:
    QPointer<GameRoomModule> m_module;
    bool m_loading = true;
    bool m_needsLink = false;
    QString m_error;
    QString m_filename;
    QString m_config;
    bool m_copied = false;
    QString m_gameFolder;
    QString m_writtenPath;
    QString m_writeError;
};
