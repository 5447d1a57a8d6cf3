"""A media-room participant built on GStreamer's webrtcbin, the engine Ostrel's client uses: it publishes
a tone and measures the first audio track it receives. Its signalling goes through the parent process
as JSON lines (SignalRequest / SignalResponse in protobuf's JSON form): {"signal": {...}} both ways.
The last line it writes is {"result": {...}}.

usage: python3 webrtcbin_peer.py FREQUENCY
"""

from __future__ import annotations

import json
import math
import sys
import threading
from array import array

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstWebRTC", "1.0")
gi.require_version("GstSdp", "1.0")
from gi.repository import GLib, Gst, GstSdp, GstWebRTC  # noqa: E402

RATE = 48000
OPUS_CAPS = "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000"
SOUND_RMS = 0.01


def goertzel(samples: list[float], frequency: float) -> float:
    k = 2 * math.cos(2 * math.pi * frequency / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def dominant(samples: list[float]) -> int:
    best = max(range(100, 2001, 20), key=lambda f: goertzel(samples, f))
    return max(range(best - 20, best + 21), key=lambda f: goertzel(samples, f))


class Peer:
    def __init__(self, frequency: int):
        self.loop = GLib.MainLoop()
        self.pipe = Gst.parse_launch(
            "webrtcbin name=wb bundle-policy=max-bundle "
            f"audiotestsrc is-live=true wave=sine freq={frequency} volume=0.3 ! audioconvert ! audioresample "
            f'! opusenc ! rtpopuspay pt=111 ! capsfilter caps="{OPUS_CAPS}" ! wb.')
        self.wb = self.pipe.get_by_name("wb")
        self.wb.emit("get-transceiver", 0).set_property("direction",
                                                           GstWebRTC.WebRTCRTPTransceiverDirection.SENDONLY)
        self.wb.connect("on-ice-candidate", self.on_ice_candidate)
        self.wb.connect("pad-added", self.on_pad)
        self.offer_id = 0
        self.negotiating = False
        self.again = False
        self.mid_to_track: dict[str, str] = {}
        self.samples: list[float] = []
        self.received_track = None
        self.done = False

    # ---- signalling ----------------------------------------------------------------------

    def send(self, message: dict) -> None:
        print(json.dumps({"signal": message}), flush=True)

    def on_signal(self, message: dict) -> bool:
        kind, value = next(iter(message.items()))
        if kind == "join":
            self.send({"addTrack": {"cid": "webrtcbin-microphone", "name": "microphone", "type": "AUDIO",
                                    "source": "MICROPHONE"}})
        elif kind == "trackPublished":
            self.negotiate()
        elif kind == "answer":
            self.mid_to_track.update(value.get("midToTrackId", {}))
            sdp = GstSdp.SDPMessage.new_from_text(value["sdp"])[1]
            answer = GstWebRTC.WebRTCSessionDescription.new(GstWebRTC.WebRTCSDPType.ANSWER, sdp)
            self.wb.emit("set-remote-description", answer, Gst.Promise.new_with_change_func(self.answered, None))
        elif kind == "trickle":
            init = json.loads(value["candidateInit"])
            self.wb.emit("add-ice-candidate", init.get("sdpMLineIndex", 0), init["candidate"])
        elif kind == "mediaSectionsRequirement":
            caps = Gst.Caps.from_string(OPUS_CAPS)
            for _ in range(value.get("numAudios", 0)):
                self.wb.emit("add-transceiver", GstWebRTC.WebRTCRTPTransceiverDirection.RECVONLY, caps)
            self.negotiate()
        return False

    def negotiate(self) -> None:
        if self.negotiating:
            self.again = True
            return
        self.negotiating = True
        self.wb.emit("create-offer", None, Gst.Promise.new_with_change_func(self.offered, None))

    def offered(self, promise: Gst.Promise, _data) -> None:
        reply = promise.get_reply()
        offer = reply.get_value("offer") if reply is not None and reply.has_field("offer") else None
        if offer is None:
            print(f"webrtcbin made no offer: {reply.to_string() if reply else 'no reply'}", file=sys.stderr,
                  flush=True)
            self.loop.quit()
            return
        self.wb.emit("set-local-description", offer, None)
        self.offer_id += 1
        self.send({"offer": {"type": "offer", "sdp": offer.sdp.as_text(), "id": self.offer_id}})

    def answered(self, _promise, _data) -> None:
        self.negotiating = False
        if self.again:
            self.again = False
            GLib.idle_add(lambda: self.negotiate() and False)

    def on_ice_candidate(self, _wb, mline: int, candidate: str) -> None:
        init = {"candidate": candidate, "sdpMLineIndex": mline}
        self.send({"trickle": {"candidateInit": json.dumps(init), "target": "PUBLISHER"}})

    # ---- receiving -----------------------------------------------------------------------

    def on_pad(self, _wb, pad: Gst.Pad) -> None:
        if pad.get_direction() != Gst.PadDirection.SRC or self.received_track is not None:
            return
        mid = pad.get_property("transceiver").get_property("mid")
        self.received_track = self.mid_to_track.get(mid, f"unknown m-line {mid}")
        sink = Gst.parse_bin_from_description(
            "rtpopusdepay ! opusdec ! audioconvert ! audioresample "
            "! capsfilter caps=audio/x-raw,format=S16LE,channels=1,rate=48000 "
            "! appsink name=sink emit-signals=true sync=false", True)
        self.pipe.add(sink)
        sink.sync_state_with_parent()
        pad.link(sink.get_static_pad("sink"))
        sink.get_by_name("sink").connect("new-sample", self.on_sample)

    def on_sample(self, appsink) -> Gst.FlowReturn:
        buffer = appsink.emit("pull-sample").get_buffer()
        data = array("h", buffer.extract_dup(0, buffer.get_size()))
        chunk = [x / 32768 for x in data]
        if not self.samples and math.sqrt(sum(x * x for x in chunk) / max(1, len(chunk))) < SOUND_RMS:
            return Gst.FlowReturn.OK
        if not self.done:
            self.samples.extend(chunk)
            if len(self.samples) >= RATE // 2:
                self.done = True
                GLib.idle_add(self.report)
        return Gst.FlowReturn.OK

    def report(self) -> bool:
        window = self.samples[:RATE // 2]
        rms = math.sqrt(sum(x * x for x in window) / len(window))
        print(json.dumps({"result": {"rms": rms, "frequency": dominant(window), "track": self.received_track}}),
              flush=True)
        return False

    def run(self) -> None:
        def read() -> None:
            for line in sys.stdin:
                if line.strip():
                    GLib.idle_add(self.on_signal, json.loads(line)["signal"])
            GLib.idle_add(self.loop.quit)

        threading.Thread(target=read, daemon=True).start()
        self.pipe.set_state(Gst.State.PLAYING)
        self.loop.run()
        self.pipe.set_state(Gst.State.NULL)


if __name__ == "__main__":
    Gst.init(None)
    Peer(int(sys.argv[1])).run()
