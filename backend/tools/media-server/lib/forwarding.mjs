// What travels through the server: a track a participant publishes (with its simulcast layers)
// and each other participant's subscription to it, which rewrites and forwards its RTP packets.
import { randomBytes } from 'node:crypto';

import { TrackInfo, TrackType, VideoQuality } from '@livekit/protocol';
import { useAudioLevelIndication } from 'werift';

const KEYFRAME_REQUEST_GAP_MS = 250;
// Simulcast layers, best first, then a stream without layers; the stream id of each quality.
const LAYER_ORDER = ['f', 'h', 'q', ''];
const RID_OF_QUALITY = { [VideoQuality.HIGH]: 'f', [VideoQuality.MEDIUM]: 'h', [VideoQuality.LOW]: 'q' };

/** Whether a VP8 RTP payload (RFC 7741) begins a keyframe. */
export function startsVp8Keyframe(payload) {
  if (!payload || payload.length < 2) return false;
  const first = payload[0];
  const start = (first & 0x10) !== 0;
  const partition = first & 0x07;
  if (!start || partition !== 0) return false;
  let offset = 1;
  if (first & 0x80) {
    const extension = payload[offset++];
    if (extension & 0x80) offset += (payload[offset] & 0x80) ? 2 : 1; // picture id, 7 or 15 bits
    if (extension & 0x40) offset += 1; // TL0PICIDX
    if (extension & 0x30) offset += 1; // TID/KEYIDX
  }
  return offset < payload.length && (payload[offset] & 0x01) === 0;
}

export const randomId = (prefix) => prefix + randomBytes(9).toString('base64url').replace(/[-_]/g, 'x');

function kindOfTrackType(type) {
  return type === TrackType.VIDEO ? 'video' : 'audio';
}

export class Publication {
  constructor(owner, request) {
    this.owner = owner;
    this.sid = randomId('TR_');
    this.cid = request.cid;
    this.kind = kindOfTrackType(request.type);
    this.info = new TrackInfo({
      sid: this.sid,
      type: request.type,
      name: request.name,
      muted: request.muted,
      width: request.width,
      height: request.height,
      simulcast: request.layers.length > 1,
      disableDtx: request.disableDtx,
      source: request.source,
      layers: request.layers,
      mimeType: this.kind === 'audio' ? 'audio/opus' : 'video/VP8',
      stereo: request.stereo,
      disableRed: true, // RED is not negotiated: forwarded packets are plain Opus
      stream: request.stream,
    });
    this.transceiver = null;
    this.tracks = new Set(); // receiving tracks: one per simulcast layer, or one without layers
    this.layerSsrcs = new Map(); // rid -> the sender's ssrc of that layer, as seen in its packets
    this.lastKeyframeRequests = new Map(); // rid -> when a keyframe of that layer was last asked for
    this.subscriptions = new Set();
    this.audioLevelExtension = null;
  }

  get muted() {
    return this.info.muted;
  }

  attach(transceiver) {
    this.transceiver = transceiver;
    this.info.mid = transceiver.mid ?? '';
    const ext = transceiver.headerExtensions.find((e) => e.uri === useAudioLevelIndication().uri);
    this.audioLevelExtension = ext ? ext.id : null;
    const tracks = transceiver.receiver.tracks.length ? transceiver.receiver.tracks : [transceiver.receiver.track];
    for (const track of tracks.filter(Boolean)) this.addLayer(track);
    transceiver.onTrack.subscribe((track) => this.addLayer(track));
  }

  addLayer(track) {
    // An offer that names the stream's ssrc only later (webrtcbin's first offer may have none) brings
    // a new receiving track for the same layer: take its packets too.
    if (this.tracks.has(track)) return;
    this.tracks.add(track);
    const rid = track.rid ?? '';
    track.onReceiveRtp.subscribe((rtp) => this.onRtp(rid, rtp));
  }

  onRtp(rid, rtp) {
    const newLayer = !this.layerSsrcs.has(rid);
    this.layerSsrcs.set(rid, rtp.header.ssrc);
    if (this.kind === 'audio') {
      this.owner.room.speakers.packet(this, rtp, this.audioLevelExtension);
    }
    // A layer that starts arriving may suit a viewer better than the one they get.
    if (newLayer) for (const sub of this.subscriptions) sub.chooseLayer();
    for (const sub of this.subscriptions) {
      // A viewer moves to another layer at its keyframe: what came before it cannot be decoded.
      if (sub.pendingLayer === rid && startsVp8Keyframe(rtp.payload)) sub.switchTo(rid);
      if (sub.layer === rid) sub.forward(rtp);
    }
  }

  /** The layers arriving now, best first. */
  arrivingLayers() {
    return LAYER_ORDER.filter((rid) => this.layerSsrcs.has(rid))
      .concat([...this.layerSsrcs.keys()].filter((rid) => !LAYER_ORDER.includes(rid)));
  }

  /** The quality of the smallest layer at least as large as the box a video is shown in. */
  qualityForSize(width, height) {
    const layers = [...this.info.layers].sort((a, b) => a.width * a.height - b.width * b.height);
    const fitting = layers.find((layer) => layer.width >= width && layer.height >= height);
    return (fitting ?? layers[layers.length - 1])?.quality ?? VideoQuality.HIGH;
  }

  requestKeyframe(rid = null) {
    if (this.kind !== 'video' || !this.transceiver || this.owner.closed) return;
    const layer = rid ?? this.arrivingLayers()[0] ?? '';
    const now = Date.now();
    if (now - (this.lastKeyframeRequests.get(layer) ?? 0) < KEYFRAME_REQUEST_GAP_MS) return;
    this.lastKeyframeRequests.set(layer, now);
    const ssrc = this.layerSsrcs.get(layer) ?? [...this.layerSsrcs.values()][0];
    if (ssrc !== undefined) this.transceiver.receiver.sendRtcpPLI(ssrc).catch(() => {});
  }
}

export class Subscription {
  constructor(publication, subscriber, transceiver) {
    this.publication = publication;
    this.subscriber = subscriber;
    this.transceiver = transceiver;
    this.paused = false;
    this.switchedSource = false;
    this.quality = VideoQuality.HIGH; // what the viewer asked for; until they say, the best
    this.layer = null; // the stream id of the layer forwarded to them
    this.pendingLayer = null; // the layer they move to at its next keyframe
    this.chooseLayer();
    const { sender } = transceiver;
    sender.trackId = publication.sid;
    // LiveKit clients read "<participant sid>|<track sid>" from the stream id of a received track.
    sender.streamIds = [`${publication.owner.sid}|${publication.sid}`];
    // A new receiver can only start decoding video at a keyframe: ask for one now, again a little
    // later (the receiving m-line may not be negotiated yet), and whenever the receiver asks.
    sender.onReady.subscribe(() => publication.requestKeyframe(this.layer));
    sender.onPictureLossIndication.subscribe(() => publication.requestKeyframe(this.layer));
    for (const delay of [0, 300, 1000]) setTimeout(() => publication.requestKeyframe(this.layer), delay).unref();
  }

  /** LiveKit's track settings: a box size when given, else a quality. */
  want({ quality, width, height }) {
    this.quality = width > 0 && height > 0 ? this.publication.qualityForSize(width, height) : quality;
    this.chooseLayer();
  }

  /** The layer of the wanted quality, else the next lower one arriving, else the lowest there is. */
  chooseLayer() {
    const arriving = this.publication.arrivingLayers();
    if (!arriving.length) return;
    const wanted = LAYER_ORDER.indexOf(RID_OF_QUALITY[this.quality] ?? 'f');
    const layer = arriving.find((rid) => LAYER_ORDER.indexOf(rid) >= wanted) ?? arriving[arriving.length - 1];
    if (layer === this.layer) {
      this.pendingLayer = null;
      return;
    }
    if (this.layer === null || this.publication.kind !== 'video') {
      this.switchTo(layer);
    } else {
      this.pendingLayer = layer;
    }
    this.publication.requestKeyframe(layer);
  }

  switchTo(layer) {
    this.layer = layer;
    this.pendingLayer = null;
    this.switchedSource = true;
  }

  forward(rtp) {
    if (this.paused) return;
    const { sender } = this.transceiver;
    if (this.switchedSource) {
      sender.replaceRTP(rtp.header, true);
      this.switchedSource = false;
    }
    // A copy: the same packet goes to every subscriber, and header extension ids are the
    // publisher's; the subscriber's own ones are written by the sender.
    const copy = rtp.clone();
    copy.header.extensions = [];
    sender.sendRtp(copy).catch(() => {});
  }
}
