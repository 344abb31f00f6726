#!/usr/bin/env python3
"""A local update server for trying the program with the emulated ZR240.

Writes an update feed into FOLDER and serves FOLDER over HTTP on 127.0.0.1 (a
free port), so that the program's start-up checks are answered at once and
offer nothing newer. With --offer-firmware VERSION the feed also lists a
firmware image of that version (a small valid image, with its SHA-256), so the
whole road of a firmware update can be tried against the emulator.

With --settings FILE, the program's settings file (INI, group [Settings]) gets
UpdateServer pointed at this server; every other key stays as it was.
Prints "zr-update-server: http://127.0.0.1:PORT/" once it serves, and runs
until it is stopped (SIGTERM or SIGINT).
"""
import argparse
import functools
import hashlib
import http.server
import os
import signal
import struct
import sys

FEED_PATH = "updater/common/config/UpdateTargets.xml"
IMAGE_NAME = "firmware/ZR240-%s.KlvBin"


def firmware_image():
    # A header word, then one section: a big-endian address, a big-endian
    # length (whole byte pairs) and the data.
    length = 64 * 1024
    data = bytes((i * 13 + 7) & 0xFF for i in range(length))
    return struct.pack(">III", 0x5A524632, 0x00300000, length) + data


def write_feed(folder, base, offer):
    revisions = {"ZR240": "", "Tarvo": ""}
    if offer:
        image = firmware_image()
        name = IMAGE_NAME % offer
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(image)
        revisions["ZR240"] = '<Revision Version="%s" ImageUrl="%s%s" ImageSha256="%s"/>' % (
            offer, base, name, hashlib.sha256(image).hexdigest())
    products = "".join('<Product Name="%s"><Revisions>%s</Revisions></Product>' % (p, r)
                       for p, r in revisions.items())
    feed = '<UpdateTargets><Family Name="ZR" FamilyID="0x5E">%s</Family></UpdateTargets>\n' % products
    path = os.path.join(folder, FEED_PATH)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(feed)


def point_settings_at(settings, base):
    lines = []
    if os.path.exists(settings):
        with open(settings, encoding="utf-8") as f:
            lines = f.read().splitlines()
    out, group, placed = [], None, False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            if group == "[Settings]" and not placed:
                out.append("UpdateServer=" + base)
                placed = True
            group = stripped
        elif group == "[Settings]" and stripped.split("=", 1)[0].strip() == "UpdateServer":
            continue
        out.append(line)
    if not placed:
        if group != "[Settings]":
            out.append("[Settings]")
        out.append("UpdateServer=" + base)
    os.makedirs(os.path.dirname(settings) or ".", exist_ok=True)
    with open(settings + ".new", "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(settings + ".new", settings)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        sys.stderr.write("zr-update-server: %s\n" % (format % args))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="where the feed and the image are written and served from")
    parser.add_argument("--offer-firmware", metavar="VERSION", help="list a firmware image of this version")
    parser.add_argument("--settings", metavar="FILE", help="point UpdateServer in this settings file here")
    args = parser.parse_args()

    handler = functools.partial(QuietHandler, directory=args.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    os.makedirs(args.folder, exist_ok=True)
    write_feed(args.folder, base, args.offer_firmware)
    if args.settings:
        point_settings_at(args.settings, base)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("zr-update-server: " + base, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
