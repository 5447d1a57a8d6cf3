/*
 * Keeps typed preferences in a hash, backed by a JSON file or by memory alone. kindOf() sorts a
 * QVariant into one of five kinds; the setters refuse anything else and store one C++ type per
 * kind, and the typed getters answer only when the kind matches. The file store reads its file
 * once, at construction, and afterwards rewrites it whole for each change, adopting the new values
 * only when the write has succeeded.
 */
#include "core/platform/key_value_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

// A missing key and a key held under another kind both give an empty result. Nothing is converted:
// getDouble() on a stored integer 3 is empty.
template <typename T>
std::optional<T> typed(const KeyValueStore &store, const QString &key, KeyValueStore::Kind kind)
{
    const auto v = store.value(key);
    if (!v || KeyValueStore::kindOf(*v) != kind)
        return std::nullopt;
    return v->value<T>();
}

// These tags are part of the file format. decode() compares against the same strings, so changing
// one here alone would make saved entries of that kind unreadable.
QString tagOf(KeyValueStore::Kind kind)
{
    switch (kind) {
    case KeyValueStore::Kind::Bool: return u"bool"_s;
    case KeyValueStore::Kind::Int: return u"int"_s;
    case KeyValueStore::Kind::Double: return u"double"_s;
    case KeyValueStore::Kind::Text: return u"string"_s;
    case KeyValueStore::Kind::TextList: return u"string_list"_s;
    }
    return {};
}

std::optional<QVariant> decode(const QJsonObject &entry)
{
    const QString tag = entry.value("t"_L1).toString();
    const QJsonValue v = entry.value("v"_L1);
    // Tag and JSON type must agree: an entry tagged "bool" whose value is the number 1 matches no
    // branch and is dropped.
    if (tag == "bool"_L1 && v.isBool())
        return QVariant(v.toBool());
    // JSON has a single number type, so only the tag tells an integer 3 from a double 3.
    if (tag == "int"_L1 && v.isDouble())
        return QVariant(qint64(v.toDouble()));
    if (tag == "int"_L1 && v.isString()) // integers beyond 2^53 are kept as text in the file
        return QVariant(v.toString().toLongLong());
    if (tag == "double"_L1 && v.isDouble())
        return QVariant(v.toDouble());
    if (tag == "string"_L1 && v.isString())
        return QVariant(v.toString());
    if (tag == "string_list"_L1 && v.isArray()) {
        QStringList list;
        for (const auto &item : v.toArray()) {
            // One item that is not text rejects the whole list, rather than returning a shortened
            // one.
            if (!item.isString())
                return std::nullopt;
            list << item.toString();
        }
        return QVariant(list);
    }
    return std::nullopt;
}

QJsonValue encode(const QVariant &value, KeyValueStore::Kind kind)
{
    switch (kind) {
    case KeyValueStore::Kind::Bool: return value.toBool();
    case KeyValueStore::Kind::Int: {
        const qint64 n = value.toLongLong();
        constexpr qint64 exact = qint64(1) << 53;
        // A double holds every integer exactly only up to 2^53, which is 9007199254740992. One
        // more, 9007199254740993, would be rounded, so it is written as text, which decode()
        // accepts under the "int" tag.
        if (n > exact || n < -exact)
            return QString::number(n);
        return double(n);
    }
    case KeyValueStore::Kind::Double: return value.toDouble();
    case KeyValueStore::Kind::Text: return value.toString();
    case KeyValueStore::Kind::TextList: return QJsonArray::fromStringList(value.toStringList());
    }
    return {};
}

// Normalises the variant to the one C++ type each kind is held as.
QVariant normalised(const QVariant &value, KeyValueStore::Kind kind)
{
    // An int 5 becomes a qint64 5, the type decode() produces, so a value has the same type before
    // and after a reload.
    switch (kind) {
    case KeyValueStore::Kind::Bool: return value.toBool();
    case KeyValueStore::Kind::Int: return value.toLongLong();
    case KeyValueStore::Kind::Double: return value.toDouble();
    case KeyValueStore::Kind::Text: return value.toString();
    case KeyValueStore::Kind::TextList: return value.toStringList();
    }
    return {};
}

// Has to run before the setters dereference the result of kindOf(), which is empty for an
// unsupported type.
void requireStorable(const QString &key, const QVariant &value)
{
    if (!KeyValueStore::kindOf(value))
        throw std::invalid_argument(
            QStringLiteral("Cannot store \"%1\": values of type %2 are not supported").arg(key, QString::fromLatin1(value.typeName() ? value.typeName() : "null")).toStdString());
}

} // namespace

std::optional<KeyValueStore::Kind> KeyValueStore::kindOf(const QVariant &value)
{
    // Types not listed here, such as ULongLong or an invalid variant, fall through to the list
    // check and end as unsupported.
    switch (value.typeId()) {
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Kind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QString: return Kind::Text;
    case QMetaType::QStringList: return Kind::TextList;
    default: break;
    }
    if (value.canConvert<QVariantList>() && value.typeId() == QMetaType::QVariantList) {
        // A generic list counts as a list of texts only if each item is a QString; an empty list
        // passes.
        const auto list = value.toList();
        for (const auto &item : list)
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
        return Kind::TextList;
    }
    return std::nullopt;
}

QString KeyValueStore::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Bool: return u"boolean"_s;
    case Kind::Int: return u"integer"_s;
    case Kind::Double: return u"double"_s;
    case Kind::Text: return u"text"_s;
    case Kind::TextList: return u"list of texts"_s;
    }
    return {};
}

std::optional<bool> KeyValueStore::getBool(const QString &key) const { return typed<bool>(*this, key, Kind::Bool); }
std::optional<qint64> KeyValueStore::getInt(const QString &key) const { return typed<qint64>(*this, key, Kind::Int); }
std::optional<double> KeyValueStore::getDouble(const QString &key) const { return typed<double>(*this, key, Kind::Double); }
std::optional<QString> KeyValueStore::getString(const QString &key) const { return typed<QString>(*this, key, Kind::Text); }
std::optional<QStringList> KeyValueStore::getStringList(const QString &key) const { return typed<QStringList>(*this, key, Kind::TextList); }

// --- JsonFileStore -------------------------------------------------------------------------------

JsonFileStore::JsonFileStore(QString path)
    : m_path(std::move(path))
{
    load();
}

QString JsonFileStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/preferences.json"_s;
}

void JsonFileStore::load()
{
    QFile file(m_path);
    // A file that does not exist is not treated as damage: the store just starts empty.
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument doc;
    // If opening fails, doc stays null and the check below handles it like broken JSON.
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Closed before the rename below, since Windows does not rename a file that is held open this
    // way.
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("values"_L1).isObject()) {
        const QString aside = m_path + u".corrupt"_s;
        // QFile::rename() does not overwrite, so an earlier copy has to go first; only the latest
        // damaged file is kept.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        m_recovered = true;
        qWarning().noquote() << "[Prefs] unreadable preference file moved to" << aside << "- defaults apply";
        return;
    }
    const QJsonObject values = doc.object().value("values"_L1).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // One damaged entry costs only that entry.
        if (const auto v = decode(it.value().toObject()))
            m_values.insert(it.key(), *v);
    }
}

void JsonFileStore::writeFile(const QHash<QString, QVariant> &values) const
{
    QJsonObject entries;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // The values come from decode() or normalised(), so kindOf() has an answer for each of
        // them.
        const auto kind = *kindOf(it.value());
        entries.insert(it.key(), QJsonObject{{"t"_L1, tagOf(kind)}, {"v"_L1, encode(it.value(), kind)}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{"version"_L1, 1}, {"values"_L1, entries}}).toJson(QJsonDocument::Indented);

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one in commit(). If a step fails,
    // the exception leaves the previous file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StoreWriteError(QStringLiteral("Could not write %1: %2").arg(m_path, file.errorString()).toStdString());
}

std::optional<QVariant> JsonFileStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void JsonFileStore::setValue(const QString &key, const QVariant &value)
{
    requireStorable(key, value);
    // The change is made on a copy and written first. If writeFile() throws, m_values still
    // matches the file on disk.
    auto next = m_values;
    next.insert(key, normalised(value, *kindOf(value)));
    writeFile(next);
    m_values = std::move(next);
}

void JsonFileStore::remove(const QString &key)
{
    // Removing an absent key touches no file and so cannot fail with a write error.
    if (!m_values.contains(key))
        return;
    auto next = m_values;
    next.remove(key);
    writeFile(next);
    m_values = std::move(next);
}

// --- MemoryStore ---------------------------------------------------------------------------------

std::optional<QVariant> MemoryStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryStore::setValue(const QString &key, const QVariant &value)
{
    // The type check comes before the refusal, so an unsupported value gives std::invalid_argument
    // even while writes are refused.
    requireStorable(key, value);
    if (m_failWrites)
        throw StoreWriteError("write refused");
    // Counts accepted writes only; a refused one has already thrown.
    ++m_writes;
    m_values.insert(key, normalised(value, *kindOf(value)));
}

void MemoryStore::remove(const QString &key)
{
    // Unlike in JsonFileStore, removing an absent key can be refused here, and otherwise counts as
    // a write.
    if (m_failWrites)
        throw StoreWriteError("write refused");
    ++m_writes;
    m_values.remove(key);
}
