// The signalling messages of the media server as a client sees them, without media: join on both
// paths, ping and pong, add-track, participant updates, leave. Prints one JSON line of findings.
//
// usage: node test/signalling.mjs '{"apiKey", "apiSecret", "tokens": {"a": ..., "b": ...}}'
import { gzipSync } from 'node:zlib';

import {
  AddTrackRequest,
  ClientInfo,
  ClientInfo_SDK,
  ConnectionSettings,
  JoinRequest,
  LeaveRequest,
  Ping,
  SignalRequest,
  SignalResponse,
  TrackSource,
  TrackType,
  WrappedJoinRequest,
  WrappedJoinRequest_Compression,
} from '@livekit/protocol';
import WebSocket from 'ws';

import { startServer } from '../server.mjs';

const config = JSON.parse(process.argv[2]);

class Client {
  static async open(url, token) {
    const client = new Client();
    client.ws = new WebSocket(url, { headers: { Authorization: `Bearer ${token}` } });
    client.messages = [];
    client.waiters = [];
    client.ws.on('message', (data) => {
      const message = SignalResponse.fromBinary(new Uint8Array(data)).message;
      client.messages.push(message);
      client.waiters = client.waiters.filter((w) => !w(message));
    });
    await new Promise((resolve, reject) => {
      client.ws.once('open', resolve);
      client.ws.once('unexpected-response', (_req, res) => reject(new Error(`refused: ${res.statusCode}`)));
      client.ws.once('error', reject);
    });
    return client;
  }

  /** The first message (already received or still to come) of that case matching the test. */
  next(kind, test = () => true, timeout = 5000) {
    const found = this.messages.find((m) => m.case === kind && test(m.value));
    if (found) {
      this.messages.splice(this.messages.indexOf(found), 1);
      return Promise.resolve(found.value);
    }
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${kind} within ${timeout} ms`)), timeout);
      this.waiters.push((m) => {
        if (m.case !== kind || !test(m.value)) return false;
        this.messages.splice(this.messages.indexOf(m), 1);
        clearTimeout(timer);
        resolve(m.value);
        return true;
      });
    });
  }

  send(kind, value) {
    this.ws.send(new SignalRequest({ message: { case: kind, value } }).toBinary());
  }
}

function joinQuery() {
  const join = new JoinRequest({
    clientInfo: new ClientInfo({ sdk: ClientInfo_SDK.NODE, protocol: 16, version: '0.0.0' }),
    connectionSettings: new ConnectionSettings({ autoSubscribe: true }),
  });
  const wrapped = new WrappedJoinRequest({
    compression: WrappedJoinRequest_Compression.GZIP,
    joinRequest: gzipSync(join.toBinary()),
  });
  return `join_request=${Buffer.from(wrapped.toBinary()).toString('base64url')}`;
}

async function main() {
  const server = await startServer({ host: '127.0.0.1', port: 0, apiKey: config.apiKey, apiSecret: config.apiSecret });
  const base = `127.0.0.1:${server.port}`;
  const found = {};

  const a = await Client.open(`ws://${base}/rtc/v1?${joinQuery()}`, config.tokens.a);
  const joinA = await a.next('join');
  found.join = {
    room: joinA.room?.name,
    identity: joinA.participant?.identity,
    participantSid: joinA.participant?.sid,
    state: joinA.participant?.state,
    canPublish: joinA.participant?.permission?.canPublish,
    pingInterval: joinA.pingInterval,
    pingTimeout: joinA.pingTimeout,
    iceServers: joinA.iceServers.length,
    subscriberPrimary: joinA.subscriberPrimary,
    others: joinA.otherParticipants.length,
  };

  a.send('ping', 1234n);
  found.pong = String(await a.next('pong'));
  a.send('pingReq', new Ping({ timestamp: 5678n, rtt: 3n }));
  const pongResp = await a.next('pongResp');
  found.pongResp = { lastPingTimestamp: String(pongResp.lastPingTimestamp), hasTime: pongResp.timestamp > 0n };

  a.send('addTrack', new AddTrackRequest({ cid: 'local-mic', name: 'microphone', type: TrackType.AUDIO,
    source: TrackSource.MICROPHONE }));
  const published = await a.next('trackPublished');
  found.trackPublished = { cid: published.cid, sidPrefix: published.track?.sid.slice(0, 3),
    source: published.track?.source, type: published.track?.type };

  // The older path: no join request in the query, the answer to everything else the same.
  const b = await Client.open(`ws://${base}/rtc?protocol=16&auto_subscribe=1`, config.tokens.b);
  const joinB = await b.next('join');
  found.fallbackJoin = { identity: joinB.participant?.identity, others: joinB.otherParticipants.map((p) => p.identity) };
  const arrived = await a.next('update', (u) => u.participants.some((p) => p.identity === joinB.participant.identity));
  found.arrivalSeenBy = arrived.participants.map((p) => p.identity);

  b.send('leave', new LeaveRequest({}));
  const left = await a.next('update', (u) => u.participants.some((p) => p.identity === joinB.participant.identity
    && p.state === 3));
  found.departure = left.participants.map((p) => ({ identity: p.identity, state: p.state }));

  // The same identity again (a restarted client) replaces the earlier connection, in the same room.
  const again = await Client.open(`ws://${base}/rtc/v1?${joinQuery()}`, config.tokens.a);
  const rejoined = await again.next('join');
  const replaced = await a.next('leave');
  const third = await Client.open(`ws://${base}/rtc/v1?${joinQuery()}`, config.tokens.b);
  const joinThird = await third.next('join');
  found.rejoin = { sameRoom: rejoined.room.sid === joinA.room.sid, others: rejoined.otherParticipants.length,
    replacedReason: replaced.reason, canReconnect: replaced.canReconnect,
    nextJoinSameRoom: joinThird.room.sid === joinA.room.sid,
    nextJoinSees: joinThird.otherParticipants.map((p) => p.identity) };
  again.ws.close();
  third.ws.close();

  const refused = await Client.open(`ws://${base}/rtc/v1`, config.tokens.a).then(() => 'accepted', (e) => e.message);
  found.v1WithoutJoinRequest = refused;
  const validate = await fetch(`http://${base}/rtc/v1/validate?${joinQuery()}`,
    { headers: { Authorization: `Bearer ${config.tokens.a}` } });
  found.validate = [validate.status, await validate.text()];
  const elsewhere = await fetch(`http://${base}/twirp/livekit.RoomService/ListRooms`);
  found.otherPath = elsewhere.status;

  a.ws.close();
  b.ws.close();
  await server.close();
  console.log(JSON.stringify(found));
}

main().then(() => process.exit(0), (error) => {
  console.error(error?.stack ?? String(error));
  process.exit(1);
});
