#!/usr/bin/env python3
"""Sets keys of one section of an INI file, keeping every other key and
section; the file and its folder are made when missing. Used by the local
run and the end-to-end test for Config.ini ([Hosts] in the program folder,
[Setting] in the user's).

  tools/write-ini.py FILE SECTION KEY=VALUE...
"""

import configparser
import os
import sys


def main():
    path, section, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    config = configparser.ConfigParser(interpolation=None)
    config.optionxform = str
    config.read(path, encoding="utf-8")
    if not config.has_section(section):
        config.add_section(section)
    for pair in pairs:
        key, eq, value = pair.partition("=")
        if not eq:
            raise SystemExit("write-ini: %r is not KEY=VALUE" % pair)
        config.set(section, key, value)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        config.write(f, space_around_delimiters=False)


if __name__ == "__main__":
    main()
