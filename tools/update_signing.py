#!/usr/bin/python3
"""Signing keys, signatures and appcast entries for Ostrel's updates (Ed25519, via PyNaCl).

  update_signing.py keygen --out KEYFILE          new secret key (base64 seed) in KEYFILE; prints the public key
  update_signing.py public --key KEYFILE          prints the public key of KEYFILE
  update_signing.py sign --key KEYFILE FILE       prints the base64 signature of FILE
  update_signing.py appcast --key KEYFILE --url URL --version V FILE [--os linux] [--arguments ARGS]
                                                  prints an appcast (RSS, Sparkle namespace) offering FILE

The public key goes into the client's deployment settings (OSTREL_UPDATE_PUBLIC_KEY or
"update_public_key" in deployment.json). The secret key never goes into the repository.
"""
import argparse
import base64
import os
import sys
from datetime import datetime, timezone
from xml.sax.saxutils import quoteattr

try:
    from nacl.signing import SigningKey
except ImportError:  # pragma: no cover - a clear message instead of a trace
    sys.exit("update_signing.py needs PyNaCl: apt-get install python3-nacl")


def load_key(path):
    with open(path, "rb") as f:
        raw = base64.b64decode(f.read().strip(), validate=True)
    # A 32-byte seed, or libsodium's 64-byte secret key (seed followed by the public key).
    if len(raw) == 64:
        raw = raw[:32]
    if len(raw) != 32:
        sys.exit(f"{path}: not an Ed25519 secret key (base64 of 32 or 64 bytes)")
    return SigningKey(raw)


def public_b64(key):
    return base64.b64encode(bytes(key.verify_key)).decode()


def sign_file(key, path):
    with open(path, "rb") as f:
        data = f.read()
    return base64.b64encode(key.sign(data).signature).decode()


def appcast(key, url, version, path, os_name, arguments):
    attrs = [
        ("url", url),
        ("sparkle:version", version),
        ("sparkle:shortVersionString", version),
        ("sparkle:os", os_name),
        ("length", str(os.path.getsize(path))),
        ("type", "application/octet-stream"),
        ("sparkle:edSignature", sign_file(key, path)),
    ]
    if arguments is not None:
        attrs.append(("sparkle:installerArguments", arguments))
    enclosure = "<enclosure " + "\n      ".join(f"{k}={quoteattr(v)}" for k, v in attrs) + "/>"
    date = datetime.now(timezone.utc).strftime("%a, %d %b %Y %H:%M:%S +0000")
    return f"""<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Ostrel</title>
    <item>
      <title>Ostrel {version}</title>
      <pubDate>{date}</pubDate>
      {enclosure}
    </item>
  </channel>
</rss>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("keygen")
    p.add_argument("--out", required=True)
    p = sub.add_parser("public")
    p.add_argument("--key", required=True)
    p = sub.add_parser("sign")
    p.add_argument("--key", required=True)
    p.add_argument("file")
    p = sub.add_parser("appcast")
    p.add_argument("--key", required=True)
    p.add_argument("--url", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--os", default="linux")
    p.add_argument("--arguments")
    p.add_argument("file")
    args = parser.parse_args()

    if args.command == "keygen":
        key = SigningKey.generate()
        fd = os.open(args.out, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(base64.b64encode(bytes(key)) + b"\n")
        print(public_b64(key))
    elif args.command == "public":
        print(public_b64(load_key(args.key)))
    elif args.command == "sign":
        print(sign_file(load_key(args.key), args.file))
    elif args.command == "appcast":
        sys.stdout.write(appcast(load_key(args.key), args.url, args.version, args.file, args.os, args.arguments))


if __name__ == "__main__":
    main()
