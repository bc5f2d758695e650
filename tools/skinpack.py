#!/usr/bin/env python3
"""Packs a skin folder into one zip archive (deflate, and with --password
traditional zip encryption of every member), the form the UI library reads
from the program's resources. Standard tools open it too:
    unzip -P <password> skin.zip

    skinpack.py [--password TEXT] OUTPUT FOLDER
The output is reproducible: members sorted by name, fixed time stamps, and
cipher headers derived from the contents.
"""
import argparse
import hashlib
import os
import struct
import sys
import zlib

DOS_DATE = (0 << 9) | (1 << 5) | 1  # 1980-01-01
DOS_TIME = 0


class ZipCipher:
    def __init__(self, password):
        self.keys = [0x12345678, 0x23456789, 0x34567890]
        for b in password:
            self._update(b)

    @staticmethod
    def _crc(crc, b):
        return zlib.crc32(bytes([b]), crc ^ 0xFFFFFFFF) ^ 0xFFFFFFFF

    def _update(self, b):
        k = self.keys
        k[0] = self._crc(k[0], b)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = self._crc(k[2], k[1] >> 24)

    def encrypt(self, data):
        out = bytearray(len(data))
        for i, b in enumerate(data):
            t = (self.keys[2] & 0xFFFF) | 2
            out[i] = b ^ (((t * (t ^ 1)) >> 8) & 0xFF)
            self._update(b)
        return bytes(out)


def pack(members, password):
    body = bytearray()
    directory = bytearray()
    for name, data in members:
        raw_name = name.encode("utf-8")
        crc = zlib.crc32(data) & 0xFFFFFFFF
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packer.compress(data) + packer.flush()
        flags = 0x800
        if password:
            flags |= 1
            seed = hashlib.sha256(raw_name + data).digest()[:11]
            head = seed + bytes([crc >> 24])
            packed = ZipCipher(password).encrypt(head + packed)
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 8, DOS_TIME, DOS_DATE,
                            crc, len(packed), len(data), len(raw_name), 0)
        body += raw_name + packed
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 8, DOS_TIME,
                                 DOS_DATE, crc, len(packed), len(data), len(raw_name), 0, 0, 0, 0,
                                 0, offset)
        directory += raw_name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members),
                      len(directory), len(body), 0)
    return bytes(body + directory + end)


def collect(folder):
    members = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(root, f)
            name = os.path.relpath(path, folder).replace(os.sep, "/")
            with open(path, "rb") as fh:
                members.append((name, fh.read()))
    members.sort()
    return members


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--password", default="")
    parser.add_argument("output")
    parser.add_argument("folder")
    args = parser.parse_args()
    members = collect(args.folder)
    if not members:
        sys.exit("skinpack: %s holds no files" % args.folder)
    data = pack(members, args.password.encode("utf-8"))
    tmp = args.output + ".tmp"
    with open(tmp, "wb") as fh:
        fh.write(data)
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main()
