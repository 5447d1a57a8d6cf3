#!/usr/bin/env node
// A small LiveKit-protocol media server (a selective forwarding unit) for running and testing voice
// on loopback. See README.md for what it speaks.
import { createServer } from 'node:http';
import { parseArgs } from 'node:util';
import { gunzipSync } from 'node:zlib';

import {
  DisconnectReason,
  JoinRequest,
  LeaveRequest,
  LeaveRequest_Action,
  SignalRequest,
  SignalResponse,
  WrappedJoinRequest,
  WrappedJoinRequest_Compression,
} from '@livekit/protocol';
import { WebSocketServer } from 'ws';

import { Participant, Room } from './lib/room.mjs';
import { TokenError, verifyToken } from './lib/token.mjs';

const USAGE = `usage: server.mjs [--host 127.0.0.1] [--port 7880] --api-key KEY --api-secret SECRET
  The key pair may also come from OSTREL_MEDIA_API_KEY / OSTREL_MEDIA_API_SECRET
  (or LIVEKIT_API_KEY / LIVEKIT_API_SECRET). --port 0 picks a free port.`;

function options(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      host: { type: 'string', default: '127.0.0.1' },
      port: { type: 'string', default: '7880' },
      'api-key': { type: 'string' },
      'api-secret': { type: 'string' },
      help: { type: 'boolean', default: false },
    },
  });
  if (values.help) {
    console.log(USAGE);
    process.exit(0);
  }
  const env = process.env;
  const apiKey = values['api-key'] ?? env.OSTREL_MEDIA_API_KEY ?? env.LIVEKIT_API_KEY;
  const apiSecret = values['api-secret'] ?? env.OSTREL_MEDIA_API_SECRET ?? env.LIVEKIT_API_SECRET;
  const port = Number(values.port);
  if (!apiKey || !apiSecret || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(USAGE);
    process.exit(2);
  }
  return { host: values.host, port, apiKey, apiSecret };
}

/** The path without a trailing slash, and whether it is a signalling path (v1 or the older one). */
function route(url) {
  const path = url.pathname.replace(/\/+$/, '');
  if (path === '/rtc/v1' || path === '/rtc') return { kind: 'signal', v1: path === '/rtc/v1' };
  if (path === '/rtc/v1/validate' || path === '/rtc/validate') return { kind: 'validate', v1: path === '/rtc/v1/validate' };
  return { kind: 'other' };
}

function tokenOf(request, url) {
  const header = request.headers.authorization ?? '';
  const match = /^Bearer\s+(.+)$/i.exec(header);
  return match ? match[1].trim() : url.searchParams.get('access_token');
}

function joinRequestOf(url) {
  const encoded = url.searchParams.get('join_request');
  if (!encoded) return null;
  const wrapped = WrappedJoinRequest.fromBinary(Buffer.from(encoded, 'base64url'));
  const bytes = wrapped.compression === WrappedJoinRequest_Compression.GZIP
    ? gunzipSync(wrapped.joinRequest) : wrapped.joinRequest;
  return JoinRequest.fromBinary(bytes);
}

/** Checks one signalling request; returns {claims, join} or {status, reason}. */
function admit(request, url, v1, keys) {
  let claims;
  try {
    claims = verifyToken(tokenOf(request, url), keys);
  } catch (error) {
    if (error instanceof TokenError) return { status: 401, reason: error.message };
    throw error;
  }
  let join = null;
  if (v1) {
    try {
      join = joinRequestOf(url);
    } catch {
      return { status: 400, reason: 'malformed join request' };
    }
    if (!join) return { status: 400, reason: 'missing join request' };
  }
  return { claims, join };
}

export function startServer({ host, port, apiKey, apiSecret }) {
  const keys = { apiKey, apiSecret };
  const rooms = new Map();
  const roomNamed = (name) => {
    let room = rooms.get(name);
    if (!room) {
      room = new Room(name, (empty) => {
        if (rooms.get(empty.name) === empty) rooms.delete(empty.name);
      });
      rooms.set(name, room);
    }
    return room;
  };

  const http = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const where = route(url);
    if (where.kind === 'validate') {
      const verdict = admit(request, url, where.v1, { ...keys, now: Date.now() / 1000 });
      response.writeHead(verdict.status ?? 200, { 'Content-Type': 'text/plain' });
      response.end(verdict.reason ?? 'success');
      return;
    }
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found');
  });

  const sockets = new WebSocketServer({ noServer: true });
  http.on('upgrade', (request, socket, head) => {
    const url = new URL(request.url, 'http://localhost');
    const where = route(url);
    const verdict = where.kind === 'signal' ? admit(request, url, where.v1, { ...keys, now: Date.now() / 1000 })
      : { status: 404, reason: 'not found' };
    if (verdict.status) {
      socket.end(`HTTP/1.1 ${verdict.status} ${verdict.status === 404 ? 'Not Found' : 'Refused'}\r\n`
        + `Content-Type: text/plain\r\nContent-Length: ${Buffer.byteLength(verdict.reason)}\r\nConnection: close\r\n\r\n`
        + verdict.reason);
      return;
    }
    sockets.handleUpgrade(request, socket, head, (ws) => onSocket(ws, url, verdict));
  });

  function onSocket(ws, url, { claims, join }) {
    const resuming = join ? join.reconnect : url.searchParams.get('reconnect') === '1';
    const signal = (response) => {
      if (ws.readyState === ws.OPEN) ws.send(response.toBinary());
    };
    if (resuming) {
      // Sessions are not resumed here: tell the client to join afresh.
      signal(new SignalResponse({
        message: {
          case: 'leave',
          value: new LeaveRequest({ canReconnect: true, action: LeaveRequest_Action.RECONNECT,
            reason: DisconnectReason.STATE_MISMATCH }),
        },
      }));
      ws.close();
      return;
    }
    const room = roomNamed(claims.room);
    const participant = new Participant(room, claims, signal);
    room.add(participant);
    console.log(`room ${room.name}: ${participant.identity} joined as ${participant.sid}`);
    for (const addTrack of join?.addTrackRequests ?? []) {
      participant.handle(new SignalRequest({ message: { case: 'addTrack', value: addTrack } }));
    }
    if (join?.publisherOffer?.sdp) {
      participant.handle(new SignalRequest({ message: { case: 'offer', value: join.publisherOffer } }));
    }
    room.subscribeToOthers(participant);
    ws.on('message', (data, isBinary) => {
      if (!isBinary) return;
      let request;
      try {
        request = SignalRequest.fromBinary(new Uint8Array(data));
      } catch {
        return;
      }
      participant.handle(request);
    });
    ws.on('close', () => {
      if (!participant.closed) console.log(`room ${room.name}: ${participant.identity} left`);
      room.remove(participant, DisconnectReason.CLIENT_INITIATED);
    });
  }

  return new Promise((resolve, reject) => {
    http.once('error', reject);
    http.listen(port, host, () => {
      const close = () => new Promise((done) => {
        for (const room of rooms.values()) room.close();
        for (const ws of sockets.clients) ws.terminate();
        http.close(() => done());
      });
      resolve({ port: http.address().port, close, rooms });
    });
  });
}

if (import.meta.url === `file://${process.argv[1]}` || process.argv[1]?.endsWith('/server.mjs')) {
  const settings = options(process.argv.slice(2));
  const server = await startServer(settings);
  console.log(`listening on ${server.port}`);
  const stop = async () => {
    await server.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
