"""Checks of what the stand-ins saw while Snipvera.exe started in a fresh
prefix (no saved login, no dump, no pending installer) and ended, against
the start-up the program owes them:

1. the configuration: the server time from the client host ("/api"), then
   the signed configuration from the service host over TLS;
2. one start report (an action report of TypeId 3) and no install report
   (TypeId 1);
3. the toolbox day check: the tool site's version document, then the
   toolbox archive;
4. the daily update check: the patch version, then the version document
   and the switch file;
5. nothing at exit.

A text GET may come up to four times (libcurl, WinInet twice, a plain
socket) when a reply is empty or fails, so repeats are allowed. Every
check a stand-in made itself must have passed ("errors" of each record).
Each function takes the records of /__requests and returns a list of
faults (empty when all is well).
"""

import base64
import json


def paths(records):
    return [r["target"].split("?", 1)[0] for r in records]


def stand_in_errors(name, records):
    return ["%s: %s %s: %s" % (name, r["method"], r["target"], "; ".join(r["errors"]))
            for r in records if r.get("errors")]


def in_order(name, records, expected):
    """Faults unless the paths ending in each of `expected` come in that
    order (the first of each after the first of the one before)."""
    seen = paths(records)
    faults, position = [], -1
    for ending in expected:
        found = [i for i, path in enumerate(seen) if path.endswith(ending)]
        if not found:
            faults.append("%s never saw %s (saw %s)" % (name, ending, seen))
            continue
        if found[0] < position:
            faults.append("%s saw %s before what should come first (saw %s)" % (name, ending, seen))
        position = found[0]
    return faults


def configuration(account_records):
    """The account stand-in serves the client host on its plain port and
    the service host on its TLS port."""
    faults = stand_in_errors("account", account_records)
    plain = [r for r in account_records if not r.get("secure")]
    secure = [r for r in account_records if r.get("secure")]
    if not any(p == "/api" for p in paths(plain)):
        faults.append("the client host never gave the server time")
    config = [r for r in secure if r["target"].startswith("/api_ovx/image_matting/config?")]
    if not config:
        faults.append("the service host never gave the configuration over TLS (saw %s)" % paths(account_records))
    elif "time=" not in config[0]["target"] or "sign=" not in config[0]["target"]:
        faults.append("configuration request unsigned: %s" % config[0]["target"])
    return faults


def start_report(stat_records, decrypt):
    """`decrypt` turns a report body into its JSON text (the statistics
    stand-in's own)."""
    faults = stand_in_errors("stat", stat_records)
    type_ids = []
    for record in stat_records:
        if record["target"].split("?", 1)[0].endswith("/action.ashx"):
            type_ids.append(json.loads(decrypt(base64.b64decode(record["body"]))).get("TypeId"))
    if type_ids.count(3) != 1:
        faults.append("start reports (TypeId 3): %d, not 1 (TypeIds %s)" % (type_ids.count(3), type_ids))
    if 1 in type_ids:
        faults.append("an install report (TypeId 1) was sent")
    return faults


def toolbox(toolbox_records):
    return stand_in_errors("toolbox", toolbox_records) + \
        in_order("toolbox", toolbox_records, ["/version.html", "/toolbox.zip"])


def update(update_records):
    return stand_in_errors("update", update_records) + \
        in_order("update", update_records, ["/snipvera/patchversion.htm", "/snipvera/newversion.htm",
                                            "/snipvera/cd.cab"])


def nothing_at_exit(before, after):
    """`before` and `after`: {stand-in: request count} when the close began
    and once the process ended."""
    return ["%s got %d requests at exit" % (name, after[name] - before[name])
            for name in before if after.get(name, 0) != before[name]]
