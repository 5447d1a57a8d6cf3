/*
 * Works out what a select's trigger shows by searching the options for the current value.
 * selectFace() relies on selectValuesEqual(), which unwraps both sides first, so values from JS
 * and C++ compare alike.
 */
#include "shared/widgets/controls/desktop_select.h"

#include <QJSValue>

using namespace Qt::StringLiterals;

namespace {

QVariant plain(const QVariant &v)
{
    // Values that come from JS may arrive wrapped.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        return v.value<QJSValue>().toVariant();
    return v;
}

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

bool selectValuesEqual(const QVariant &a, const QVariant &b)
{
    const QVariant x = plain(a);
    const QVariant y = plain(b);
    // Invalid and null count as the same "no value": two of them are equal, and one never equals a
    // real value.
    if (!x.isValid() || !y.isValid() || x.isNull() || y.isNull())
        return (!x.isValid() || x.isNull()) && (!y.isValid() || y.isNull());
    if (isNumber(x) && isNumber(y))
        return x.toDouble() == y.toDouble();
    if (x.metaType() != y.metaType())
        return false;
    return x == y;
}

SelectFace selectFace(const QVariantList &options, const QVariant &value, const QString &placeholder)
{
    SelectFace face;
    face.enabled = !options.isEmpty();
    face.text = placeholder;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QVariantMap option = plain(options.at(i)).toMap();
        // The first match wins when values repeat. An option without a "value" entry yields an
        // invalid variant, so it matches a current value of null or undefined.
        if (selectValuesEqual(option.value(u"value"_s), value)) {
            face.index = int(i);
            face.text = option.value(u"label"_s).toString();
            break;
        }
    }
    face.muted = face.index < 0 || !face.enabled;
    return face;
}
