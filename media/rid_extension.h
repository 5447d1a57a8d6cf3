#pragma once

typedef struct _GstRTPHeaderExtension GstRTPHeaderExtension;

namespace media {

// The RTP header extension that names the simulcast layer a packet belongs to
// ("urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id"): GStreamer 1.22 has none, and a server tells
// the layers of one section apart only by it. Written, never read.
GstRTPHeaderExtension *makeRidExtension(const char *rid, unsigned id);

} // namespace media
