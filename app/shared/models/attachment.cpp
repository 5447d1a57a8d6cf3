/*
 * Converts an attachment to and from JSON, to text and to a hash. Each of the four functions lists
 * the same seven fields by hand, so a new member has to be added to all of them, while the
 * defaulted equality picks it up by itself.
 */
#include "shared/models/attachment.h"

#include "shared/models/json_reader.h"

using namespace Qt::StringLiterals;

Attachment Attachment::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "Attachment");
    Attachment attachment;
    attachment.id = r.text("id");
    attachment.filename = r.text("filename");
    attachment.contentType = r.text("content_type");
    // Read as 64 bits because a file can exceed the 2147483647 bytes an int can count.
    attachment.sizeBytes = r.integer64("size_bytes");
    attachment.url = r.text("url");
    attachment.width = r.optionalInteger("width");
    attachment.height = r.optionalInteger("height");
    return attachment;
}

QJsonObject Attachment::toJson() const
{
    using RecordJson::of;
    return {
        {u"id"_s, of(id)},
        {u"filename"_s, of(filename)},
        {u"content_type"_s, of(contentType)},
        {u"size_bytes"_s, of(sizeBytes)},
        {u"url"_s, of(url)},
        {u"width"_s, of(width)},
        {u"height"_s, of(height)},
    };
}

QString Attachment::toString() const
{
    return TextForm("Attachment")
        .field("id", id)
        .field("filename", filename)
        .field("contentType", contentType)
        .field("sizeBytes", sizeBytes)
        .field("url", url)
        .field("width", width)
        .field("height", height)
        .done();
}

size_t qHash(const Attachment &a, size_t seed)
{
    return RecordHash::combine(seed, a.id, a.filename, a.contentType, a.sizeBytes, a.url, a.width, a.height);
}
