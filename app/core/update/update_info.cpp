/*
 * Holds the rules of the update feed: where it lives, how an offer is read from its text, which
 * version is newer, and how the installer is named and started. parseEnclosure turns a matching
 * tag into an UpdateInfo, and the installer's arguments are later derived from that. The functions
 * keep no state between calls apart from patterns compiled once.
 */
#include "core/update/update_info.h"

#include "core/deployment_settings.h"
#include "deployment_defaults.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
QList<qint64> versionParts(const QString &version)
{
    static const QRegularExpression nonDigits(u"[^0-9]"_s);
    QList<qint64> parts;
    for (QString part : version.split(u'.')) {
        part.remove(nonDigits);
        // A part without digits becomes 0 so that later parts keep their position. The cut at 18
        // digits keeps the number within qint64, whose largest value has 19.
        parts.append(part.isEmpty() ? 0 : part.left(18).toLongLong());
    }
    return parts;
}

std::optional<QString> attribute(const QString &tag, const QString &name)
{
    // The first `name="…"` with its closing quote; a plain scan, where a pattern built per call
    // was compiled again for every attribute of every tag.
    const QString opening = name + u"=\""_s;
    const qsizetype start = tag.indexOf(opening);
    if (start < 0)
        return std::nullopt;
    // The value starts right after the opening quote, so an attribute written as name="" yields an
    // empty string, while an absent one yields none.
    const qsizetype valueStart = start + opening.size();
    const qsizetype end = tag.indexOf(u'"', valueStart);
    if (end < 0)
        return std::nullopt;
    return tag.mid(valueStart, end - valueStart);
}
} // namespace

bool UpdateInfo::isNewer(const QString &candidate, const QString &running)
{
    const QList<qint64> a = versionParts(candidate);
    const QList<qint64> b = versionParts(running);
    // The first differing part decides, compared as a number: 1.10 is newer than 1.9 because 10 >
    // 9. With 1.15 against 1.15.0 the missing part reads as 0, so neither is newer.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a.at(i) : 0;
        const qint64 y = i < b.size() ? b.at(i) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

bool UpdateInfo::isNewer(const QString &candidate)
{
    return isNewer(candidate, runningVersion());
}

QString runningVersion()
{
    return QStringLiteral(OSTREL_VERSION);
}

QString updateOsName()
{
#if defined(Q_OS_WIN)
    return u"windows"_s;
#elif defined(Q_OS_MACOS)
    return u"macos"_s;
#else
    return u"linux"_s;
#endif
}

std::optional<UpdateInfo> parseEnclosure(const QString &appcast, const QString &os)
{
    static const QRegularExpression tags(u"<enclosure\\b[^>]*/?>"_s, QRegularExpression::DotMatchesEverythingOption);
    // The closing quote is part of the mark, so a system name cannot match a longer one that
    // merely begins with it.
    const QString osMark = u"sparkle:os=\""_s + os + u'"';
    for (auto it = tags.globalMatch(appcast); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (!tag.contains(osMark))
            continue;
        const auto url = attribute(tag, u"url"_s);
        auto version = attribute(tag, u"sparkle:shortVersionString"_s);
        if (!version)
            version = attribute(tag, u"sparkle:version"_s);
        // An incomplete tag is passed over, and a later one for the same system can still be used.
        if (!url || !version)
            continue;
        UpdateInfo info;
        info.url = *url;
        info.version = *version;
        bool ok = false;
        // An absent attribute becomes an empty string, which fails to convert just like text that
        // is not a number, so both end as 0.
        const qint64 length = attribute(tag, u"length"_s).value_or(QString()).toLongLong(&ok);
        info.length = ok ? length : 0;
        info.installerArguments = attribute(tag, u"sparkle:installerArguments"_s);
        info.signature = attribute(tag, u"sparkle:edSignature"_s);
        return info;
    }
    return std::nullopt;
}

QStringList installerArgumentsFor(const UpdateInfo &info, const QString &os)
{
    // An attribute that is present but empty means no arguments at all, not the platform's
    // default. Quotes do not group words, so an argument cannot contain a blank.
    if (info.installerArguments)
        return info.installerArguments->split(u' ', Qt::SkipEmptyParts);
    // Our Linux installer runs unattended by itself; "/SILENT" is the Windows installer's switch.
    if (os == u"windows"_s)
        return {u"/SILENT"_s};
    return {};
}

QString installerFileName(const QString &version, const QString &os)
{
    return u"Ostrel-Setup-"_s + version + (os == u"windows"_s ? u".exe"_s : u".run"_s);
}

QUrl appcastUrlFor(const QUrl &backend)
{
    // Built from nothing instead of copied, so the backend's path, query and user name do not
    // carry over.
    QUrl url;
    const bool loopbackHttp = backend.scheme() == u"http"_s && DeploymentSettings::isLoopbackHost(backend.host());
    url.setScheme(loopbackHttp ? u"http"_s : u"https"_s);
    url.setHost(backend.host());
    // port() is -1 when the address names none; the scheme's default port then applies.
    if (backend.port() > 0)
        url.setPort(backend.port());
    url.setPath(u"/downloads/appcast.xml"_s);
    return url;
}

bool isAllowedUpdateUrl(const QUrl &url)
{
    // The host must be present as well, since a URL can be valid without one.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    return url.scheme() == u"http"_s && DeploymentSettings::isLoopbackHost(url.host());
}
