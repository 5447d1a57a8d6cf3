// The answers to offers as GStreamer's webrtcbin (1.22) writes them, which differ from the SDKs':
// the track of a sending m-line is named only in a=ssrc lines (no media-level a=msid), and a
// receiving Opus m-line has no channel count. fixtures/ holds two such offers, made by webrtcbin with
// one sendonly Opus transceiver and one recvonly Opus transceiver. Prints one JSON line.
//
// usage: node test/offers.mjs '{"apiKey", "apiSecret", "tokens": {"publisher": ..., "receiver": ...}}'
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

import {
  AddTrackRequest,
  JoinRequest,
  SessionDescription,
  SignalResponse,
  TrackSource,
  TrackType,
  WrappedJoinRequest,
  WrappedJoinRequest_Compression,
} from '@livekit/protocol';
import WebSocket from 'ws';

import { startServer } from '../server.mjs';

const config = JSON.parse(process.argv[2]);
const fixture = (name) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');

function mediaLines(sdp) {
  return sdp.split(/\r?\n/).filter((line) => /^a=(sendonly|recvonly|sendrecv|inactive|msid:|mid:)/.test(line));
}

/** Joins on /rtc/v1 with the offer (and add-track requests) inside the join request; collects
 * every message until the answer has come and a moment has passed. */
async function join(base, token, sdp, addTrackRequests = []) {
  const request = new JoinRequest({
    publisherOffer: new SessionDescription({ type: 'offer', sdp, id: 7 }),
    addTrackRequests,
  });
  const wrapped = new WrappedJoinRequest({
    compression: WrappedJoinRequest_Compression.GZIP, joinRequest: gzipSync(request.toBinary()),
  });
  const query = Buffer.from(wrapped.toBinary()).toString('base64url');
  const ws = new WebSocket(`ws://${base}/rtc/v1?join_request=${query}`, { headers: { Authorization: `Bearer ${token}` } });
  const messages = [];
  ws.on('message', (data) => messages.push(SignalResponse.fromBinary(new Uint8Array(data)).message));
  const until = Date.now() + 5000;
  while (!messages.some((m) => m.case === 'answer') && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
  await new Promise((r) => setTimeout(r, 300));
  return { ws, messages };
}

async function main() {
  const server = await startServer({ host: '127.0.0.1', port: 0, apiKey: config.apiKey, apiSecret: config.apiSecret });
  const base = `127.0.0.1:${server.port}`;
  const publisher = await join(base, config.tokens.publisher, fixture('webrtcbin-publish.sdp'), [
    new AddTrackRequest({ cid: 'microphone', name: 'microphone', type: TrackType.AUDIO, source: TrackSource.MICROPHONE }),
  ]);
  const receiver = await join(base, config.tokens.receiver, fixture('webrtcbin-receive.sdp'));

  const answerOf = (who) => who.messages.find((m) => m.case === 'answer')?.value;
  const published = publisher.messages.find((m) => m.case === 'trackPublished')?.value;
  const receiverJoin = receiver.messages.find((m) => m.case === 'join')?.value;
  const found = {
    publisherAnswer: { id: answerOf(publisher)?.id, lines: mediaLines(answerOf(publisher)?.sdp ?? '') },
    trackSid: published?.track?.sid,
    publisherSid: publisher.messages.find((m) => m.case === 'join')?.value.participant.sid,
    // The receiver learns of the track from its join response, before the answer places it.
    tracksInJoin: receiverJoin?.otherParticipants.flatMap((p) => p.tracks.map((t) => t.sid)),
    receiverAnswer: { id: answerOf(receiver)?.id, lines: mediaLines(answerOf(receiver)?.sdp ?? ''),
      midToTrackId: answerOf(receiver)?.midToTrackId },
    receiverAskedForMore: receiver.messages.some((m) => m.case === 'mediaSectionsRequirement'),
    // Addresses of the server's candidates, as the client reads them.
    candidates: [publisher, receiver].flatMap((who) => who.messages.filter((m) => m.case === 'trickle')
      .map((m) => ({ target: m.value.target, address: JSON.parse(m.value.candidateInit).candidate.split(' ')[4] }))),
  };
  // No public STUN server is ever asked (werift would fall back to one).
  found.stunServers = [...server.rooms.values()].flatMap((room) => [...room.participants.values()])
    .flatMap((p) => (p.pc.iceTransports ?? []).map((t) => t.connection.stunServer ?? null));
  publisher.ws.close();
  receiver.ws.close();
  await server.close();
  console.log(JSON.stringify(found));
}

main().then(() => process.exit(0), (error) => {
  console.error(error?.stack ?? String(error));
  process.exit(1);
});
