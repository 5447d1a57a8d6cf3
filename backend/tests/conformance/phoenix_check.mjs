// Drives the backend's realtime endpoint with the official Phoenix client (a peer we did not
// write). Input: one JSON argument {url, alice: {token, id}, bob: {token, id}, channel}.
// Prints one JSON line of observations and exits 0, or prints the failure and exits 1.
import { Socket } from "phoenix";
import WebSocket from "ws";

const cfg = JSON.parse(process.argv[2]);
const wsBase = cfg.url.replace(/^http/, "ws") + "/socket";
const deadline = setTimeout(() => fail(new Error("timed out")), 10000);

function fail(err) {
  console.error("conformance failure:", err && err.message ? err.message : err);
  process.exit(1);
}

function open(token) {
  const socket = new Socket(wsBase, {
    transport: WebSocket,
    params: { token },
    heartbeatIntervalMs: 150,
    reconnectAfterMs: () => 60000,
  });
  return new Promise((resolve, reject) => {
    socket.onOpen(() => resolve(socket));
    socket.onError((e) => reject(new Error("socket error: " + (e && e.message))));
    socket.connect();
  });
}

function join(channel) {
  return new Promise((resolve) => {
    channel.join()
      .receive("ok", (resp) => resolve({ status: "ok", resp }))
      .receive("error", (resp) => resolve({ status: "error", resp }))
      .receive("timeout", () => resolve({ status: "timeout" }));
  });
}

function push(channel, event, payload) {
  return new Promise((resolve) => {
    channel.push(event, payload)
      .receive("ok", (resp) => resolve({ status: "ok", resp }))
      .receive("error", (resp) => resolve({ status: "error", resp }))
      .receive("timeout", () => resolve({ status: "timeout" }));
  });
}

function next(channel, event) {
  return new Promise((resolve) => {
    const ref = channel.on(event, (payload) => {
      channel.off(event, ref);
      resolve(payload);
    });
  });
}

try {
  const out = {};
  const alice = await open(cfg.alice.token);
  const bob = await open(cfg.bob.token);

  let heartbeats = 0;
  alice.onMessage((msg) => {
    if (msg.topic === "phoenix" && msg.event === "phx_reply" && msg.payload.status === "ok") heartbeats += 1;
  });

  const own = alice.channel(`user:${cfg.alice.id}`);
  out.ownJoin = (await join(own)).status;
  const foreign = alice.channel(`user:${cfg.bob.id}`);
  out.foreignJoin = await join(foreign);
  foreign.leave();

  const aliceRoom = alice.channel(`channel:${cfg.channel}`);
  const bobRoom = bob.channel(`channel:${cfg.channel}`);
  out.channelJoins = [(await join(aliceRoom)).status, (await join(bobRoom)).status];

  const typing = next(aliceRoom, "typing");
  out.typingPush = (await push(bobRoom, "typing", {})).status;
  out.typing = await typing;

  // A server-side event pushed because of a REST call.
  const presence = next(own, "presence_update");
  const resp = await fetch(`${cfg.url}/api/users/me`, {
    method: "PATCH",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${cfg.alice.token}` },
    body: JSON.stringify({ status: 2 }),
  });
  out.patchStatus = resp.status;
  out.presence = await presence;

  while (heartbeats < 2) await new Promise((r) => setTimeout(r, 50));
  out.heartbeats = heartbeats;

  out.leave = await new Promise((resolve) => {
    aliceRoom.leave().receive("ok", () => resolve("ok")).receive("timeout", () => resolve("timeout"));
  });

  alice.disconnect();
  bob.disconnect();
  clearTimeout(deadline);
  console.log(JSON.stringify(out));
  process.exit(0);
} catch (err) {
  fail(err);
}
