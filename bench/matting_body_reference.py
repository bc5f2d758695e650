#!/usr/bin/env python3
"""Reference: the same matting request body built with Python's standard
library. Prints "<MB> <MB/s> <peak multiple> <body bytes>" like the C++ bench."""

import base64
import hashlib
import hmac
import resource
import sys
import time
import urllib.parse


def body(picture):
    form = {"adid": "", "lc": "zh_CN", "partner_id": "0", "product_id": "1", "username": "",
            "version": "1.0.0.1", "uid": "1234567890123456", "platform": "windows",
            "t": str(int(time.time() * 1000))}
    form["image"] = base64.b64encode(picture).decode("ascii")
    form["filetype"] = "png"
    form["imagesize"] = str(len(picture))
    form["cutobj"] = "0"
    form["alphamatting"] = "0"
    signed = "&".join("%s=%s" % (k, form[k]) for k in sorted(form) if k not in ("image", "mask") and form[k])
    form["s"] = base64.b64encode(hmac.new(b"bench-key", signed.encode(), hashlib.sha256).digest()).decode()
    return "&".join("%s=%s" % (urllib.parse.quote(k, safe="-._~"), urllib.parse.quote(form[k], safe="-._~"))
                    for k in sorted(form))


def main():
    megabytes = int(sys.argv[1])
    size = megabytes << 20
    picture = bytes(((i * 167 + 13) & 0xFF) for i in range(65536)) * (size // 65536)
    base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    rounds = 3 if megabytes >= 20 else 10
    start = time.perf_counter()
    for _ in range(rounds):
        length = len(body(picture))
    seconds = (time.perf_counter() - start) / rounds
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print("%d %.1f %.2f %d" % (megabytes, megabytes / seconds, (peak - base + size) / size, length))


if __name__ == "__main__":
    main()
