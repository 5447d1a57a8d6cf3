/*
 * Defines a GStreamer header extension that stamps one fixed stream id into RTP packets as they
 * are sent. makeRidExtension creates the object, stores the id with its length, and sets the
 * extension number. GStreamer then drives it through the functions placed in the class table: it
 * asks for the largest size and has writeRid copy the bytes into the packet. The callbacks only
 * read the id, so it has to be in place before the object is handed out.
 */
#include "rid_extension.h"

#include <gst/rtp/rtp.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kUri[] = "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id";

// The parent must stay the first member: GObject casts between the two types by address alone.
struct OstrelRidExtension {
    GstRTPHeaderExtension parent;
    char rid[16]; // a one-byte header element carries at most 16 bytes
    // Bytes of rid in use. A 16-byte id leaves no room for a terminating zero, so this alone marks
    // the end.
    gsize length;
};

struct OstrelRidExtensionClass {
    GstRTPHeaderExtensionClass parent_class;
};

// Generates ostrel_rid_extension_get_type and expects the class_init and init functions below
// under exactly these names.
G_DEFINE_TYPE(OstrelRidExtension, ostrel_rid_extension, GST_TYPE_RTP_HEADER_EXTENSION)

GstRTPHeaderExtensionFlags supportedFlags(GstRTPHeaderExtension *)
{
    return GstRTPHeaderExtensionFlags(GST_RTP_HEADER_EXTENSION_ONE_BYTE | GST_RTP_HEADER_EXTENSION_TWO_BYTE);
}

gsize maxSize(GstRTPHeaderExtension *extension, const GstBuffer *)
{
    return reinterpret_cast<OstrelRidExtension *>(extension)->length;
}

gssize writeRid(GstRTPHeaderExtension *extension, const GstBuffer *, GstRTPHeaderExtensionFlags, GstBuffer *,
                guint8 *data, gsize size)
{
    auto *self = reinterpret_cast<OstrelRidExtension *>(extension);
    // A negative result reports failure; nothing is written, rather than a shortened id.
    if (size < self->length)
        return -1;
    std::memcpy(data, self->rid, self->length);
    return gssize(self->length);
}

gboolean readRid(GstRTPHeaderExtension *, GstRTPHeaderExtensionFlags, const guint8 *, gsize, GstBuffer *)
{
    return TRUE;
}

gboolean capsFromAttributes(GstRTPHeaderExtension *extension, GstCaps *caps)
{
    // "extmap-<id>" in the payloader's caps: webrtcbin writes the a=extmap line from it.
    return gst_rtp_header_extension_set_caps_from_attributes_helper(extension, caps, "");
}

void ostrel_rid_extension_class_init(OstrelRidExtensionClass *klass)
{
    auto *extension = GST_RTP_HEADER_EXTENSION_CLASS(klass);
    extension->get_supported_flags = supportedFlags;
    extension->get_max_size = maxSize;
    extension->write = writeRid;
    extension->read = readRid;
    extension->set_caps_from_attributes = capsFromAttributes;
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "RTP stream id header extension",
                                          "Network/Extension/RTPHeader", "Names the simulcast layer of each packet",
                                          "Ostrel");
    gst_rtp_header_extension_class_set_uri(extension, kUri);
}

void ostrel_rid_extension_init(OstrelRidExtension *self)
{
    self->rid[0] = '\0';
    self->length = 0;
}

} // namespace

namespace media {

GstRTPHeaderExtension *makeRidExtension(const char *rid, unsigned id)
{
    auto *self = static_cast<OstrelRidExtension *>(g_object_new(ostrel_rid_extension_get_type(), nullptr));
    // Longer ids are cut to 16 bytes: a 20-character rid is stored as its first 16.
    self->length = std::min(std::strlen(rid), sizeof self->rid);
    std::memcpy(self->rid, rid, self->length);
    gst_rtp_header_extension_set_id(GST_RTP_HEADER_EXTENSION(self), id);
    // Turns the floating reference into a full one, which the caller owns and must release.
    return GST_RTP_HEADER_EXTENSION(gst_object_ref_sink(self));
}

} // namespace media
