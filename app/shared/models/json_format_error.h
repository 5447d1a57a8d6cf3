#pragma once

#include <QString>
#include <stdexcept>

// A backend object that cannot become a record: a required key is missing, a value has the wrong
// JSON type, an enum form is unknown or a required timestamp does not parse. `key()` names the
// offending key; inside nested records it is a path such as "attachments[1].url".
class JsonFormatError : public std::runtime_error {
public:
    JsonFormatError(const QString &record, const QString &key, const QString &problem);

    const QString &record() const { return m_record; }
    const QString &key() const { return m_key; }
    const QString &problem() const { return m_problem; }

    // The same fault seen from the record that holds the failing one: `outerKey` is prefixed.
    JsonFormatError nestedIn(const QString &outerRecord, const QString &outerKey) const;

private:
    QString m_record;
    QString m_key;
    QString m_problem;
};
