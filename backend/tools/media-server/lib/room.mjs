// Rooms and their participants: one werift peer connection per participant, always offered by the
// client, carrying what it publishes and what it receives; the signalling that goes with it.
import {
  ClientConfiguration,
  ClientConfigSetting,
  DisconnectReason,
  JoinResponse,
  LeaveRequest,
  LeaveRequest_Action,
  MediaSectionsRequirement,
  ParticipantInfo,
  ParticipantInfo_State,
  ParticipantPermission,
  ParticipantUpdate,
  Pong,
  Room as RoomInfo,
  ServerInfo,
  ServerInfo_Edition,
  SessionDescription,
  SignalResponse,
  SignalTarget,
  SpeakerInfo,
  SpeakersChanged,
  TrackPublishedResponse,
  TrickleRequest,
  TrackUnpublishedResponse,
} from '@livekit/protocol';
import {
  RTCPeerConnection,
  RTCRtpCodecParameters,
  useAbsSendTime,
  useAudioLevelIndication,
  useNACK,
  usePLI,
  useRepairedRtpStreamId,
  useSdesMid,
  useSdesRTPStreamId,
  useTransportWideCC,
  useTWCC,
} from 'werift';

import { Publication, Subscription, randomId } from './forwarding.mjs';
import { SpeakerMeter } from './speakers.mjs';

export const PROTOCOL_VERSION = 16;
export const SERVER_VERSION = '1.9.0';
const PING_INTERVAL = 5; // seconds; the client pings this often and gives up after PING_TIMEOUT
const PING_TIMEOUT = 15;
const SPEAKER_INTERVAL_MS = 300;

const isLoopback = (host) => typeof host === 'string' && (host.startsWith('127.') || host === '::1');

/** The address of an ICE candidate line ("candidate:<foundation> <component> <transport> <priority> <address> …"). */
const candidateHost = (line) => (line ?? '').split(' ')[4];

function peerConnection() {
  return new RTCPeerConnection({
    iceServers: [],
    iceUseIpv6: false,
    // werift leaves loopback out of host candidates; the server is only ever reached on loopback,
    // and media never travels over the machine's own network addresses.
    iceAdditionalHostAddresses: ['127.0.0.1'],
    iceFilterCandidatePair: (pair) => isLoopback(pair.localCandidate.host) && isLoopback(pair.remoteCandidate.host),
    codecs: {
      audio: [new RTCRtpCodecParameters({
        mimeType: 'audio/opus', clockRate: 48000, channels: 2, parameters: 'minptime=10;useinbandfec=1',
        rtcpFeedback: [useTWCC()],
      })],
      video: [new RTCRtpCodecParameters({
        mimeType: 'video/VP8', clockRate: 90000, rtcpFeedback: [useNACK(), usePLI(), useTWCC()],
      })],
    },
    headerExtensions: {
      audio: [useSdesMid(), useAudioLevelIndication(), useAbsSendTime(), useTransportWideCC()],
      video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId(), useAbsSendTime(), useTransportWideCC()],
    },
  });
}

export class Participant {
  constructor(room, { identity, name, metadata, grant }, signal) {
    this.room = room;
    this.sid = randomId('PA_');
    this.identity = identity;
    this.name = name;
    this.metadata = metadata;
    this.grant = grant;
    this.signal = signal; // (SignalResponse) => void
    this.state = ParticipantInfo_State.JOINED;
    this.version = 1;
    this.joinedAt = BigInt(Math.floor(Date.now() / 1000));
    this.publications = new Map(); // sid -> Publication
    this.pending = new Map(); // cid -> Publication waiting for its m-line
    this.subscriptions = new Map(); // publication sid -> Subscription
    this.waiting = []; // publications to subscribe to once a free receiving m-line arrives
    this.requested = { audio: 0, video: 0 }; // receiving m-lines asked for and not yet offered
    this.handled = new Map(); // transceiver -> remote track id it was handled for
    this.queue = Promise.resolve();
    this.closed = false;

    this.pc = peerConnection();
    this.pc.onIceCandidate.subscribe((candidate) => {
      if (!candidate || !isLoopback(candidateHost(candidate.candidate))) return;
      this.send('trickle', new TrickleRequest({
        candidateInit: JSON.stringify(candidate.toJSON ? candidate.toJSON() : candidate),
        target: SignalTarget.PUBLISHER,
      }));
    });
    this.pc.connectionStateChange.subscribe((state) => {
      if (state === 'connected' && this.state !== ParticipantInfo_State.ACTIVE) {
        this.state = ParticipantInfo_State.ACTIVE;
        this.changed();
      }
    });
  }

  // ---- signalling out -------------------------------------------------------------------

  send(kind, value) {
    if (!this.closed) this.signal(new SignalResponse({ message: { case: kind, value } }));
  }

  info() {
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      metadata: this.metadata,
      state: this.state,
      tracks: [...this.publications.values()].filter((p) => p.transceiver).map((p) => p.info),
      joinedAt: this.joinedAt,
      joinedAtMs: this.joinedAt * 1000n,
      version: this.version,
      permission: new ParticipantPermission({
        canPublish: this.grant.canPublish,
        canSubscribe: this.grant.canSubscribe,
        canPublishData: this.grant.canPublishData,
      }),
      isPublisher: this.publications.size > 0,
    });
  }

  changed() {
    this.version += 1;
    this.room.broadcastUpdate(this);
  }

  joinResponse() {
    return new JoinResponse({
      room: this.room.info(),
      participant: this.info(),
      otherParticipants: this.room.others(this).map((p) => p.info()),
      serverVersion: SERVER_VERSION,
      iceServers: [],
      subscriberPrimary: false,
      pingInterval: PING_INTERVAL,
      pingTimeout: PING_TIMEOUT,
      serverInfo: new ServerInfo({ edition: ServerInfo_Edition.Standard, version: SERVER_VERSION, protocol: PROTOCOL_VERSION }),
      clientConfiguration: new ClientConfiguration({ resumeConnection: ClientConfigSetting.DISABLED }),
    });
  }

  // ---- signalling in --------------------------------------------------------------------

  /** Requests run one after another: an offer must be answered before the candidates that follow it. */
  enqueue(task) {
    this.queue = this.queue.then(() => (this.closed ? undefined : task())).catch((error) => {
      console.error(`participant ${this.identity}: ${error?.stack ?? error}`);
    });
    return this.queue;
  }

  handle(request) {
    const { case: kind, value } = request.message;
    switch (kind) {
      case 'offer': return this.enqueue(() => this.onOffer(value));
      case 'trickle': return this.enqueue(() => this.onTrickle(value));
      case 'addTrack': return this.enqueue(() => this.onAddTrack(value));
      case 'mute': return this.onMute(value);
      case 'trackSetting': return this.onTrackSetting(value.trackSids, value.disabled, value);
      case 'subscription': return this.onTrackSetting(value.trackSids, !value.subscribe);
      case 'ping': return this.send('pong', value);
      case 'pingReq':
        return this.send('pongResp', new Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }));
      case 'leave': return this.room.remove(this, DisconnectReason.CLIENT_INITIATED);
      default: return undefined; // answers, metadata, data tracks: not needed on this server
    }
  }

  async onOffer(offer) {
    // werift hands a section the offer adds the transceiver of a section that went inactive,
    // renaming it, and the old section then has none to answer with. Every section keeps its own.
    for (const transceiver of this.pc.getTransceivers()) transceiver.usedForSender = true;
    await this.pc.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    // werift falls back to a public STUN server when none is configured; gathering starts with the
    // answer, so this is the moment to take it away (media stays on loopback).
    for (const transport of this.pc.iceTransports ?? []) transport.connection.stunServer = undefined;
    const fresh = { audio: [], video: [] };
    for (const transceiver of this.pc.getTransceivers()) {
      const sending = ['recvonly', 'sendrecv'].includes(transceiver.offerDirection);
      // The m-line's track is named by its msid; an m-line without one is known by its mid.
      const trackKey = sending ? (transceiver.receiver.remoteTrackId ?? `mid:${transceiver.mid}`) : null;
      const wasHandled = this.handled.has(transceiver);
      if (sending && this.handled.get(transceiver) !== trackKey) {
        // Placed once an add_track for it has come; until then the next offer tries again.
        if (this.attachPublished(transceiver, trackKey)) this.handled.set(transceiver, trackKey);
      } else if (!sending && wasHandled && this.handled.get(transceiver)) {
        this.handled.set(transceiver, null);
        this.unpublishAt(transceiver);
      } else if (!wasHandled && transceiver.offerDirection === 'sendonly') {
        // A receiving m-line the client set aside for us. Only a new one can carry a track: the
        // client learns the stream of an m-line when it first starts receiving on it.
        this.handled.set(transceiver, null);
        transceiver.setDirection('sendonly');
        (fresh[transceiver.kind] ?? []).push(transceiver);
      }
    }
    for (const kind of ['audio', 'video']) {
      this.requested[kind] = Math.max(0, this.requested[kind] - fresh[kind].length);
      for (const transceiver of fresh[kind]) {
        this.waiting = this.waiting.filter((p) => p.transceiver && !p.owner.closed);
        const index = this.waiting.findIndex((p) => p.kind === kind);
        if (index === -1) break;
        const [publication] = this.waiting.splice(index, 1);
        const sub = new Subscription(publication, this, transceiver);
        this.subscriptions.set(publication.sid, sub);
        publication.subscriptions.add(sub);
      }
    }
    const answer = await this.pc.createAnswer();
    await this.pc.setLocalDescription(answer);
    const midToTrackId = {};
    for (const sub of this.subscriptions.values()) {
      if (sub.transceiver.mid) midToTrackId[sub.transceiver.mid] = sub.publication.sid;
    }
    this.send('answer', new SessionDescription({
      type: 'answer', sdp: this.pc.localDescription.sdp, id: offer.id, midToTrackId,
    }));
    this.askForReceivingLines();
  }

  async onTrickle(trickle) {
    const init = JSON.parse(trickle.candidateInit);
    if (!init.candidate) return;
    await this.pc.addIceCandidate(init);
  }

  onAddTrack(request) {
    if (!this.grant.canPublish) return;
    const publication = new Publication(this, request);
    this.pending.set(request.cid, publication);
    this.send('trackPublished', new TrackPublishedResponse({ cid: request.cid, track: publication.info }));
  }

  attachPublished(transceiver, trackKey) {
    let publication = this.pending.get(trackKey);
    if (!publication) {
      // Clients that do not name the m-line's track after the cid: the oldest request of that kind.
      publication = [...this.pending.values()].find((p) => p.kind === transceiver.kind);
    }
    if (!publication) return false;
    this.pending.delete(publication.cid);
    publication.attach(transceiver);
    this.publications.set(publication.sid, publication);
    this.changed();
    this.room.offerToOthers(publication);
    return true;
  }

  unpublishAt(transceiver) {
    const publication = [...this.publications.values()].find((p) => p.transceiver === transceiver);
    if (publication) this.unpublish(publication);
  }

  unpublish(publication) {
    this.publications.delete(publication.sid);
    for (const sub of publication.subscriptions) {
      sub.subscriber.subscriptions.delete(publication.sid);
    }
    publication.subscriptions.clear();
    for (const other of this.room.others(this)) {
      other.waiting = other.waiting.filter((p) => p !== publication);
    }
    this.room.speakers.forget(publication);
    this.send('trackUnpublished', new TrackUnpublishedResponse({ trackSid: publication.sid }));
    this.changed();
  }

  onMute({ sid, muted }) {
    const publication = this.publications.get(sid) ?? [...this.pending.values()].find((p) => p.sid === sid);
    if (!publication || publication.info.muted === muted) return;
    publication.info.muted = muted;
    if (muted) this.room.speakers.forget(publication);
    if (publication.transceiver) this.changed();
  }

  /** `wanted` (LiveKit's track settings): the size the video is shown at, or else a quality. */
  onTrackSetting(trackSids, disabled, wanted = null) {
    for (const sid of trackSids) {
      const sub = this.subscriptions.get(sid);
      if (sub) {
        sub.paused = disabled;
        if (wanted) sub.want(wanted);
        if (!disabled) sub.publication.requestKeyframe(sub.layer);
      }
    }
  }

  // ---- receiving ------------------------------------------------------------------------

  subscribeTo(publication) {
    if (!this.grant.canSubscribe || this.subscriptions.has(publication.sid)) return;
    if (!this.waiting.includes(publication)) this.waiting.push(publication);
    // Asked for after the requests already queued: an offer among them may bring receiving m-lines.
    this.enqueue(() => this.askForReceivingLines());
  }

  askForReceivingLines() {
    const need = { audio: 0, video: 0 };
    for (const publication of this.waiting) need[publication.kind] += 1;
    const numAudios = Math.max(0, need.audio - this.requested.audio);
    const numVideos = Math.max(0, need.video - this.requested.video);
    if (numAudios === 0 && numVideos === 0) return;
    this.requested.audio += numAudios;
    this.requested.video += numVideos;
    this.send('mediaSectionsRequirement', new MediaSectionsRequirement({ numAudios, numVideos }));
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    this.pc.close().catch(() => {});
  }
}

export class Room {
  constructor(name, onEmpty) {
    this.name = name;
    this.sid = randomId('RM_');
    this.creationTime = BigInt(Math.floor(Date.now() / 1000));
    this.participants = new Map(); // sid -> Participant
    this.onEmpty = onEmpty;
    this.speakers = new SpeakerMeter((speakers) => this.broadcastSpeakers(speakers));
    this.timer = setInterval(() => this.speakers.tick(this.allPublications()), SPEAKER_INTERVAL_MS);
  }

  info() {
    return new RoomInfo({
      sid: this.sid,
      name: this.name,
      emptyTimeout: 300,
      departureTimeout: 20,
      creationTime: this.creationTime,
      creationTimeMs: this.creationTime * 1000n,
      numParticipants: this.participants.size,
    });
  }

  others(participant) {
    return [...this.participants.values()].filter((p) => p !== participant);
  }

  byIdentity(identity) {
    return [...this.participants.values()].find((p) => p.identity === identity);
  }

  allPublications() {
    return [...this.participants.values()].flatMap((p) => [...p.publications.values()]);
  }

  add(participant) {
    const earlier = this.byIdentity(participant.identity);
    // The same person joining again (a client that restarted) replaces the earlier connection.
    if (earlier) this.remove(earlier, DisconnectReason.DUPLICATE_IDENTITY, { keepRoom: true });
    this.participants.set(participant.sid, participant);
    participant.send('join', participant.joinResponse());
    for (const other of this.others(participant)) {
      other.send('update', new ParticipantUpdate({ participants: [participant.info()] }));
    }
  }

  /** Subscribes a participant that just joined to what the others publish. Called after the requests
   * of its join (add-track, the first offer) are queued, so that receiving m-lines of that offer serve
   * first and only the rest is asked for. */
  subscribeToOthers(participant) {
    for (const other of this.others(participant)) {
      for (const publication of other.publications.values()) participant.subscribeTo(publication);
    }
  }

  remove(participant, reason, { keepRoom = false } = {}) {
    if (!this.participants.has(participant.sid)) return;
    for (const publication of [...participant.publications.values()]) {
      for (const sub of publication.subscriptions) sub.subscriber.subscriptions.delete(publication.sid);
      this.speakers.forget(publication);
    }
    for (const sub of participant.subscriptions.values()) sub.publication.subscriptions.delete(sub);
    this.participants.delete(participant.sid);
    for (const other of this.others(participant)) {
      other.waiting = other.waiting.filter((p) => p.owner !== participant);
    }
    if (reason !== DisconnectReason.CLIENT_INITIATED) {
      participant.send('leave', new LeaveRequest({ canReconnect: false, reason, action: LeaveRequest_Action.DISCONNECT }));
    }
    participant.close();
    participant.state = ParticipantInfo_State.DISCONNECTED;
    participant.version += 1;
    const gone = participant.info();
    gone.tracks = [];
    for (const other of this.participants.values()) {
      other.send('update', new ParticipantUpdate({ participants: [gone] }));
    }
    if (this.participants.size === 0 && !keepRoom) {
      clearInterval(this.timer);
      this.onEmpty(this);
    }
  }

  broadcastUpdate(participant) {
    const info = participant.info();
    for (const other of this.others(participant)) {
      other.send('update', new ParticipantUpdate({ participants: [info] }));
    }
  }

  offerToOthers(publication) {
    for (const other of this.others(publication.owner)) other.subscribeTo(publication);
  }

  broadcastSpeakers(changes) {
    const speakers = changes.map(({ publication, level, active }) => new SpeakerInfo({
      sid: publication.owner.sid, level, active,
    }));
    for (const participant of this.participants.values()) {
      participant.send('speakersChanged', new SpeakersChanged({ speakers }));
    }
  }

  close() {
    for (const participant of [...this.participants.values()]) {
      this.remove(participant, DisconnectReason.SERVER_SHUTDOWN);
    }
    clearInterval(this.timer);
  }
}

