/*
 * Builds the exception message from record, key and problem, and rebuilds an error under an outer
 * record's key path.
 */
#include "shared/models/json_format_error.h"

using namespace Qt::StringLiterals;

JsonFormatError::JsonFormatError(const QString &record, const QString &key, const QString &problem)
    : std::runtime_error((record + u": \""_s + key + u"\" "_s + problem).toStdString())
    , m_record(record)
    , m_key(key)
    , m_problem(problem)
{
}

JsonFormatError JsonFormatError::nestedIn(const QString &outerRecord, const QString &outerKey) const
{
    // Key "url" under "attachments[1]" gives "attachments[1].url"; a key starting with a bracket
    // needs no dot.
    const QString path = m_key.startsWith(u'[') ? outerKey + m_key : outerKey + u'.' + m_key;
    return JsonFormatError(outerRecord, path, m_problem);
}
