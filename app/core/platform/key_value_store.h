#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>

// The platform's preference store: one typed value per text key. It keeps the five kinds apart
// (bool, integer, double, text, list of texts) so that a value reads back with the kind it was
// written with, across restarts.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // Every stored key with its value; the variant's type is the stored kind.
    virtual QHash<QString, QVariant> all() const = 0;
    virtual std::optional<QVariant> value(const QString &key) const = 0;
    // Writes throw StoreWriteError when the value cannot be made durable; nothing changes then.
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    // The kind a variant is stored as, or none when the store cannot keep it.
    enum class Kind { Bool, Int, Double, Text, TextList };
    static std::optional<Kind> kindOf(const QVariant &value);
    static QString kindName(Kind kind);
};

class StoreWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON document in the configuration folder, each value tagged with its kind, written whole and
// atomically on every change. It is small and written rarely (settings, debounced window size), so
// rewriting it whole is cheaper than anything cleverer.
class JsonFileStore final : public KeyValueStore {
public:
    // Reads the file at once. A file that cannot be parsed is moved aside (to "<path>.corrupt") and the
    // store starts empty, so a damaged file costs the user their settings, never the start.
    explicit JsonFileStore(QString path);

    static QString defaultPath();
    QString path() const { return m_path; }
    // Set when the last load found a damaged file and moved it aside.
    bool recoveredFromCorruptFile() const { return m_recovered; }

    QHash<QString, QVariant> all() const override { return m_values; }
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    void load();
    void writeFile(const QHash<QString, QVariant> &values) const;

    QString m_path;
    QHash<QString, QVariant> m_values;
    bool m_recovered = false;
};

// An in-memory store for tests and for a run without a writable configuration folder.
class MemoryStore final : public KeyValueStore {
public:
    QHash<QString, QVariant> all() const override { return m_values; }
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    // Makes the next writes fail, as a full disk would.
    void setFailWrites(bool fail) { m_failWrites = fail; }
    int writeCount() const { return m_writes; }

private:
    QHash<QString, QVariant> m_values;
    bool m_failWrites = false;
    int m_writes = 0;
};
