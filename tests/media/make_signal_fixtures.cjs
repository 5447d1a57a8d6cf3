// Writes signal_fixtures.json: signalling messages as the media server's own message classes
// encode them, for the client's codec tests to decode and to match byte for byte.
// Run from this folder: npm install --no-save @livekit/protocol@1.54.1 && node make_signal_fixtures.cjs
const lk = require('@livekit/protocol');
const fs = require('fs');
const path = require('path');

const sdp = 'v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n';
const candidate = JSON.stringify({
  candidate: 'candidate:1 1 UDP 2015363327 127.0.0.1 40123 typ host',
  sdpMid: '0',
  sdpMLineIndex: 0,
});
const b64 = (msg) => Buffer.from(msg.toBinary()).toString('base64');
const req = (value) => b64(new lk.SignalRequest({ message: value }));
const res = (value) => b64(new lk.SignalResponse({ message: value }));

const alice = new lk.ParticipantInfo({
  sid: 'PA_alice', identity: 'user-1', name: 'alice', state: lk.ParticipantInfo_State.JOINED,
  permission: new lk.ParticipantPermission({ canSubscribe: true, canPublish: true, canPublishData: true }),
});
const bob = new lk.ParticipantInfo({
  sid: 'PA_bob', identity: 'user-2', name: 'bob', state: lk.ParticipantInfo_State.ACTIVE,
  tracks: [new lk.TrackInfo({
    sid: 'TR_bobmic', type: lk.TrackType.AUDIO, name: 'microphone', source: lk.TrackSource.MICROPHONE,
    mimeType: 'audio/red', mid: '1', muted: true,
  }), new lk.TrackInfo({
    sid: 'TR_bobscreen', type: lk.TrackType.VIDEO, name: 'screen', source: lk.TrackSource.SCREEN_SHARE,
    width: 1920, height: 1080,
  })],
  joinedAt: 1700000000n, region: 'local', isPublisher: true,
});

const joinRequest = new lk.JoinRequest({
  clientInfo: new lk.ClientInfo({ sdk: lk.ClientInfo_SDK.CPP, version: '1.14.0', protocol: 17, os: 'linux', clientProtocol: 2 }),
  connectionSettings: new lk.ConnectionSettings({ autoSubscribe: true, adaptiveStream: true }),
  addTrackRequests: [new lk.AddTrackRequest({ cid: 'mic-1', name: 'microphone', type: lk.TrackType.AUDIO, source: lk.TrackSource.MICROPHONE })],
  publisherOffer: new lk.SessionDescription({ type: 'offer', sdp, id: 1 }),
});

const fixtures = {
  protocolVersion: JSON.parse(fs.readFileSync(path.join(path.dirname(require.resolve('@livekit/protocol')), '..', 'package.json'))).version,
  requests: {
    offer: req({ case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp, id: 3 }) }),
    trickle: req({ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: candidate, target: lk.SignalTarget.PUBLISHER }) }),
    trickleFinal: req({ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: '', target: lk.SignalTarget.SUBSCRIBER, final: true }) }),
    addTrack: req({ case: 'addTrack', value: new lk.AddTrackRequest({ cid: 'mic-1', name: 'microphone', type: lk.TrackType.AUDIO, source: lk.TrackSource.MICROPHONE }) }),
    addTrackNoDtxNoRed: req({ case: 'addTrack', value: new lk.AddTrackRequest({ cid: 'mic-2', name: 'microphone', type: lk.TrackType.AUDIO, source: lk.TrackSource.MICROPHONE, muted: true, disableDtx: true, disableRed: true }) }),
    mute: req({ case: 'mute', value: new lk.MuteTrackRequest({ sid: 'TR_mine', muted: true }) }),
    leave: req({ case: 'leave', value: new lk.LeaveRequest({ reason: lk.DisconnectReason.CLIENT_INITIATED, action: lk.LeaveRequest_Action.DISCONNECT }) }),
    pingReq: req({ case: 'pingReq', value: new lk.Ping({ timestamp: 1700000000123n, rtt: 42n }) }),
    answer: req({ case: 'answer', value: new lk.SessionDescription({ type: 'answer', sdp, id: 7 }) }),
  },
  joinRequest: {
    plain: b64(joinRequest),
    wrapped: Buffer.from(new lk.WrappedJoinRequest({ compression: lk.WrappedJoinRequest_Compression.NONE, joinRequest: joinRequest.toBinary() }).toBinary()).toString('base64url'),
  },
  responses: {
    join: res({ case: 'join', value: new lk.JoinResponse({
      room: new lk.Room({ sid: 'RM_voice', name: 'voice-9', emptyTimeout: 300 }),
      participant: alice, otherParticipants: [bob], serverVersion: '1.9.0', iceServers: [],
      subscriberPrimary: false, pingInterval: 5, pingTimeout: 15,
      serverInfo: new lk.ServerInfo({ version: '1.9.0', protocol: 16 }),
    }) }),
    answer: res({ case: 'answer', value: new lk.SessionDescription({ type: 'answer', sdp, id: 3 }) }),
    offer: res({ case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp, id: 11 }) }),
    trickle: res({ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: candidate, target: lk.SignalTarget.PUBLISHER }) }),
    update: res({ case: 'update', value: new lk.ParticipantUpdate({ participants: [
      new lk.ParticipantInfo({ sid: 'PA_bob', identity: 'user-2', name: 'bob', state: lk.ParticipantInfo_State.DISCONNECTED }),
      new lk.ParticipantInfo({ sid: 'PA_carol', identity: 'user-3', name: 'carol', state: lk.ParticipantInfo_State.JOINED }),
    ] }) }),
    trackPublished: res({ case: 'trackPublished', value: new lk.TrackPublishedResponse({ cid: 'mic-1',
      track: new lk.TrackInfo({ sid: 'TR_mine', type: lk.TrackType.AUDIO, source: lk.TrackSource.MICROPHONE, name: 'microphone' }) }) }),
    trackUnpublished: res({ case: 'trackUnpublished', value: new lk.TrackUnpublishedResponse({ trackSid: 'TR_mine' }) }),
    speakersChanged: res({ case: 'speakersChanged', value: new lk.SpeakersChanged({ speakers: [
      new lk.SpeakerInfo({ sid: 'PA_bob', level: 0.5, active: true }),
      new lk.SpeakerInfo({ sid: 'PA_alice', level: 0, active: false }),
    ] }) }),
    leave: res({ case: 'leave', value: new lk.LeaveRequest({ reason: lk.DisconnectReason.DUPLICATE_IDENTITY, action: lk.LeaveRequest_Action.RECONNECT, canReconnect: true }) }),
    pongResp: res({ case: 'pongResp', value: new lk.Pong({ lastPingTimestamp: 1700000000123n, timestamp: 1700000000200n }) }),
    mediaSections: res({ case: 'mediaSectionsRequirement', value: new lk.MediaSectionsRequirement({ numAudios: 2, numVideos: 1 }) }),
    roomUpdate: res({ case: 'roomUpdate', value: new lk.RoomUpdate({ room: new lk.Room({ sid: 'RM_voice', name: 'voice-9' }) }) }),
  },
};

fs.writeFileSync(path.join(__dirname, 'signal_fixtures.json'), JSON.stringify(fixtures, null, 2) + '\n');
