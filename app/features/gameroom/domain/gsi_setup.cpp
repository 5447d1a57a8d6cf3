/*
 * Locates a Counter-Strike install on a Linux home folder, fetches a personal game-state config
 * from the backend, and hands it over by clipboard or by writing it to disk. Data runs from
 * setup(), which stores the server's file name and text and looks up the cfg folder, to copy() and
 * writeToGame(), which use that stored state. Until setup() or preview() has filled it, both
 * actions return without effect. Results reach the dialog through the changed signal.
 */
#include "features/gameroom/domain/gsi_setup.h"

#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/state/app_container.h"
#include "features/gameroom/domain/gameroom_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::StringLiterals;

QStringList steamLibraries(const QString &home)
{
    const QStringList roots{
        home + u"/.steam/steam"_s,
        home + u"/.steam/root"_s,
        home + u"/.local/share/Steam"_s,
        home + u"/.var/app/com.valvesoftware.Steam/.local/share/Steam"_s,
        home + u"/.var/app/com.valvesoftware.Steam/data/Steam"_s,
    };
    // A library line of libraryfolders.vdf: "path"  "/mnt/games/SteamLibrary"
    static const QRegularExpression pathLine(uR"re("path"\s+"((?:[^"\\]|\\.)*)")re"_s);
    QStringList libraries;
    const auto add = [&libraries](const QString &path) {
        // Resolving symlinks makes two roots that lead to the same directory one entry. A path
        // that does not exist resolves to an empty string and is dropped.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && !libraries.contains(canonical))
            libraries << canonical;
    };
    for (const QString &root : roots) {
        if (!QFileInfo(root + u"/steamapps"_s).isDir())
            continue;
        add(root);
        QFile vdf(root + u"/steamapps/libraryfolders.vdf"_s);
        if (!vdf.open(QIODevice::ReadOnly))
            continue;
        // Reads at most 1 MiB (1 << 20 bytes), so an oversized file cannot fill memory.
        const QString text = QString::fromUtf8(vdf.read(1 << 20));
        for (auto it = pathLine.globalMatch(text); it.hasNext();) {
            QString path = it.next().captured(1);
            // The file escapes backslashes, so a doubled one in the captured text stands for a
            // single one in the real path.
            path.replace(u"\\\\"_s, u"\\"_s);
            if (QFileInfo(path + u"/steamapps"_s).isDir())
                add(path);
        }
    }
    return libraries;
}

QString cs2ConfigFolder(const QStringList &libraries)
{
    // Order matters: the first library with the folder wins, and steamLibraries() lists them in
    // the order of its roots.
    for (const QString &library : libraries) {
        const QString cfg = library + u"/steamapps/common/Counter-Strike Global Offensive/game/csgo/cfg"_s;
        if (QFileInfo(cfg).isDir())
            return cfg;
    }
    return {};
}

QString writeGameStateConfig(const QString &folder, const QString &filename, const QString &content)
{
    static const QRegularExpression plainName(u"^gamestate_integration_[A-Za-z0-9_.-]{1,80}\\.cfg$"_s);
    // The pattern allows dots but no slash, so a name such as gamestate_integration_a..b.cfg
    // passes it and is stopped by the separate ".." test. An empty folder must be refused here
    // because QDir would take it as the current directory.
    if (folder.isEmpty() || !plainName.match(filename).hasMatch() || filename.contains(u".."_s))
        return {};
    const QString path = QDir(folder).filePath(filename);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The result of write() needs no check: QSaveFile remembers a write error and commit() then
    // fails, leaving an existing file of that name as it was.
    file.write(content.toUtf8());
    if (!file.commit())
        return {};
    return path;
}

GsiSetupFlow::GsiSetupFlow(QObject *parent)
    : GsiSetupFlow(AppContainer::exists() ? AppContainer::instance().gameRoom() : nullptr, parent)
{
}

GsiSetupFlow::GsiSetupFlow(GameRoomModule *module, QObject *parent)
    : QObject(parent)
    , m_module(module)
{
}

// Drops the returned task; the coroutine carries on by itself and reports through changed().
void GsiSetupFlow::run(const QString &channelId) { setup(channelId); }

QCoro::Task<> GsiSetupFlow::setup(QString channelId)
{
    // The flow may be destroyed while the request is pending, so self is tested after the await,
    // in the catch block too, before a member is touched.
    QPointer<GsiSetupFlow> self(this);
    if (!m_module)
        co_return;
    m_loading = true;
    m_error.clear();
    m_needsLink = false;
    m_writtenPath.clear();
    m_writeError.clear();
    emit changed();
    try {
        const QJsonObject body{{u"channel_id"_s, channelId}};
        const ApiResponse response = co_await m_module->api().post(u"/steam/gsi/setup"_s, body);
        if (!self)
            co_return;
        const QJsonObject answer = response.data.toObject();
        m_filename = answer.value(u"filename"_s).toString();
        m_config = answer.value(u"config"_s).toString();
        // The module is tracked by a QPointer and may have gone during the await, hence the second
        // test.
        m_gameFolder = m_module ? cs2ConfigFolder(steamLibraries(m_module->homeFolder())) : QString();
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyApiError(std::current_exception(), u"Could not set up live tracking. Please try again."_s);
        // This flag hangs on the exact wording of the message, so rewording that phrase where it
        // is produced would leave needsLink false.
        m_needsLink = m_error.contains(u"Link your Steam account"_s);
    }
    m_loading = false;
    emit changed();
}

void GsiSetupFlow::copy()
{
    if (m_config.isEmpty() || !m_module)
        return;
    m_module->copyText(m_config);
    m_copied = true;
    emit changed();
}

void GsiSetupFlow::writeToGame()
{
    if (m_config.isEmpty() || m_gameFolder.isEmpty())
        return;
    // A file name that the check rejects and a failed disk write both come back as an empty path,
    // and so show the same message.
    m_writtenPath = writeGameStateConfig(m_gameFolder, m_filename, m_config);
    m_writeError = m_writtenPath.isEmpty() ? u"Could not write the file there. Copy the config instead."_s : QString();
    emit changed();
}

void GsiSetupFlow::preview(const QVariantMap &state)
{
    m_loading = state.value(u"loading"_s, false).toBool();
    m_needsLink = state.value(u"needsLink"_s, false).toBool();
    m_error = state.value(u"error"_s).toString();
    m_filename = state.value(u"filename"_s).toString();
    m_config = state.value(u"config"_s).toString();
    m_copied = state.value(u"copied"_s, false).toBool();
    m_gameFolder = state.value(u"gameFolder"_s).toString();
    m_writtenPath = state.value(u"writtenPath"_s).toString();
    emit changed();
}
