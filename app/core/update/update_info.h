#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One installer offered by the appcast (an RSS feed in the Sparkle format), read from its
// enclosure tag.
struct UpdateInfo {
    // "sparkle:shortVersionString", else "sparkle:version".
    QString version;
    QString url;
    // Bytes; 0 when the feed does not say or says something that is not a number.
    qint64 length = 0;
    std::optional<QString> installerArguments;
    // The Ed25519 signature of the installer file, base64 ("sparkle:edSignature").
    std::optional<QString> signature;

    bool operator==(const UpdateInfo &) const = default;

    // Whether `candidate` is newer than `running`: dot-separated numbers compared from the left,
    // missing parts counting as 0 and anything but digits ignored in each part ("1.14.1-beta" is
    // 1.14.1, "v1.15" is 1.15).
    static bool isNewer(const QString &candidate, const QString &running);
    // Against the version this build runs.
    static bool isNewer(const QString &candidate);
};

// The version this build runs.
QString runningVersion();

// The operating system name the feed uses for this build's installers ("linux", "windows").
QString updateOsName();

// The first enclosure for `os` (sparkle:os="<os>") that names both a url and a version; none when
// there is none. A plain text scan: tags may span lines, attributes are read as name="value".
std::optional<UpdateInfo> parseEnclosure(const QString &appcast, const QString &os);

// The arguments the installer starts with: the feed's, split at blanks (empty pieces dropped),
// else the platform's default ("/SILENT" for the Windows installer, none for the Linux one).
QStringList installerArgumentsFor(const UpdateInfo &info, const QString &os);

// The installer's file name for a version: "Ostrel-Setup-" + version + the platform's suffix.
QString installerFileName(const QString &version, const QString &os);

// Where the appcast lives for a backend: its host, path "/downloads/appcast.xml", over https
// (plain http is kept only for a loopback backend, as in tests and local runs).
QUrl appcastUrlFor(const QUrl &backend);

// Whether updates may be fetched from an address: https, or http to this machine.
bool isAllowedUpdateUrl(const QUrl &url);
