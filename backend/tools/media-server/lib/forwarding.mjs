// What travels through the server: a track a participant publishes (with its simulcast layers)
// and each other participant's subscription to it, which rewrites and forwards its RTP packets.
import { randomBytes } from 'node:crypto';

import { TrackInfo, TrackType } from '@livekit/protocol';
import { useAudioLevelIndication } from 'werift';

const KEYFRAME_REQUEST_GAP_MS = 250;
// Preferred simulcast layer first: the full one, then the lower ones, then a stream without layers.
const LAYER_ORDER = ['f', 'h', 'q', ''];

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
    this.selectedRid = null;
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
    this.layerSsrcs.set(rid, rtp.header.ssrc);
    if (this.kind === 'audio') {
      this.owner.room.speakers.packet(this, rtp, this.audioLevelExtension);
    }
    if (this.selectedRid !== rid) {
      // Take the best layer that is arriving; a better one takes over once it arrives too.
      const current = LAYER_ORDER.indexOf(this.selectedRid ?? 'none');
      const offered = LAYER_ORDER.indexOf(rid);
      if (this.selectedRid !== null && current !== -1 && (offered === -1 || offered >= current)) return;
      this.selectedRid = rid;
      for (const sub of this.subscriptions) sub.switchedSource = true;
      this.requestKeyframe();
    }
    for (const sub of this.subscriptions) sub.forward(rtp);
  }

  requestKeyframe() {
    if (this.kind !== 'video' || !this.transceiver || this.owner.closed) return;
    const now = Date.now();
    if (now - (this.lastKeyframeRequest ?? 0) < KEYFRAME_REQUEST_GAP_MS) return;
    this.lastKeyframeRequest = now;
    const ssrc = this.layerSsrcs.get(this.selectedRid ?? '') ?? [...this.layerSsrcs.values()][0];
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
    const { sender } = transceiver;
    sender.trackId = publication.sid;
    // LiveKit clients read "<participant sid>|<track sid>" from the stream id of a received track.
    sender.streamIds = [`${publication.owner.sid}|${publication.sid}`];
    // A new receiver can only start decoding video at a keyframe: ask for one now, again a little
    // later (the receiving m-line may not be negotiated yet), and whenever the receiver asks.
    sender.onReady.subscribe(() => publication.requestKeyframe());
    sender.onPictureLossIndication.subscribe(() => publication.requestKeyframe());
    for (const delay of [0, 300, 1000]) setTimeout(() => publication.requestKeyframe(), delay).unref();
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
