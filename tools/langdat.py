#!/usr/bin/env python3
"""Writes a language file of the program (language/xx.dat) from its source.

A source is UTF-8 text: a line "[Section]" starts a section, every other
line is one entry "key=value" (the key is the text before the first "=",
the value all the rest of the line, untrimmed). Blank lines and lines that
begin with "#" are skipped.

The stored form is a compound file with one stream per section, named like
the section. A stream holds the section's entries as UTF-16LE texts, each
ended by a zero unit, then one empty entry; the first unit of every 32-bit
word that ends before the end of the stream is XORed with 0x2424.

  langdat.py SOURCE OUTPUT [--keys FILE]...

Every --keys file has the same form; its entries are added to the source's,
replacing entries of the same section and key. The service keys arrive this
way, so that a packager can supply real ones from outside the repository.
"""

import argparse
import os
import struct
import sys

STREAM_LIMIT = 0x20000  # the program reads no more of a stream

SECTOR = 512
MINI_SECTOR = 64
MINI_CUTOFF = 4096
ENTRIES_PER_SECTOR = SECTOR // 4
DIR_ENTRY = 128
HEADER_DIFAT = 109

FREESECT = 0xFFFFFFFF
ENDOFCHAIN = 0xFFFFFFFE
FATSECT = 0xFFFFFFFD
NOSTREAM = 0xFFFFFFFF


class SourceError(Exception):
    pass


def parse_source(path):
    """Sections of a source in file order: [(name, [(key, value), ...])]."""
    sections = []
    current = None
    seen = set()
    with open(path, encoding="utf-8-sig", newline="") as source:
        for number, raw in enumerate(source, 1):
            line = raw.rstrip("\r\n")
            where = f"{path}:{number}"
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("[") and line.rstrip().endswith("]"):
                name = line.strip()[1:-1]
                if not name or any(name == n for n, _ in sections):
                    raise SourceError(f"{where}: empty or repeated section [{name}]")
                current = (name, [])
                sections.append(current)
                continue
            if current is None:
                raise SourceError(f"{where}: entry before the first section")
            key, equals, value = line.partition("=")
            if not equals or not key:
                raise SourceError(f"{where}: expected key=value")
            if "\0" in line:
                raise SourceError(f"{where}: zero character in the entry")
            if (current[0], key) in seen:
                raise SourceError(f"{where}: key {key} repeated in [{current[0]}]")
            seen.add((current[0], key))
            current[1].append((key, value))
    return sections


def merge(sections, extra):
    """`sections` with the entries of `extra` replacing or added."""
    merged = [(name, list(entries)) for name, entries in sections]
    for name, entries in extra:
        target = next((e for n, e in merged if n == name), None)
        if target is None:
            target = []
            merged.append((name, target))
        for key, value in entries:
            for i, (k, _) in enumerate(target):
                if k == key:
                    target[i] = (key, value)
                    break
            else:
                target.append((key, value))
    return merged


def scramble(data):
    """XORs the first unit of every word that ends before the end of the data."""
    out = bytearray(data)
    k = 0
    while 4 * k + 4 < len(out):
        out[4 * k] ^= 0x24
        out[4 * k + 1] ^= 0x24
        k += 1
    return bytes(out)


def section_stream(entries):
    text = "".join(f"{key}={value}\0" for key, value in entries) + "\0"
    data = text.encode("utf-16-le")
    if len(data) >= STREAM_LIMIT:
        raise SourceError(f"section of {len(data)} bytes; the program reads fewer than {STREAM_LIMIT}")
    return scramble(data)


def _sort_key(name):
    # Siblings are ordered by name length first, then by the upper-cased name.
    return (len(name), name.upper())


def _tree(indexes, depth, levels, left, right):
    """Balanced sibling tree over `indexes` (already ordered); returns its root."""
    if not indexes:
        return NOSTREAM
    middle = len(indexes) // 2
    root = indexes[middle]
    levels[root] = depth
    left[root] = _tree(indexes[:middle], depth + 1, levels, left, right)
    right[root] = _tree(indexes[middle + 1:], depth + 1, levels, left, right)
    return root


def _chain(fat, first, count):
    for i in range(count):
        fat[first + i] = first + i + 1 if i + 1 < count else ENDOFCHAIN


def _dir_entry(name, kind, colour, left, right, child, start, size):
    encoded = (name + "\0").encode("utf-16-le")
    if len(encoded) > 64:
        raise SourceError(f"stream name {name} is longer than 31 characters")
    return (encoded.ljust(64, b"\0") + struct.pack("<HBB3I", len(encoded) if name else 0, kind, colour,
                                                    left, right, child)
            + bytes(16) + struct.pack("<I", 0) + bytes(16) + struct.pack("<IQ", start, size))


def compound_file(streams):
    """A compound file (version 3, 512-byte sectors) holding the given
    (name, bytes) streams in its root storage."""
    names = [name for name, _ in streams]
    if len(set(n.upper() for n in names)) != len(names):
        raise SourceError("stream names must differ")

    # Small streams live in the mini stream, the others in sectors of their own.
    mini = bytearray()
    mini_fat = []
    big = []
    placement = []
    for _, data in streams:
        if len(data) < MINI_CUTOFF:
            count = -(-len(data) // MINI_SECTOR)
            start = len(mini_fat) if count else ENDOFCHAIN
            mini_fat.extend([0] * count)
            if count:
                _chain(mini_fat, start, count)
            mini += data.ljust(count * MINI_SECTOR, b"\0")
            placement.append(("mini", start))
        else:
            placement.append(("big", len(big)))
            big.append(data)

    def sectors(size):
        return -(-size // SECTOR)

    big_sectors = [sectors(len(d)) for d in big]
    mini_sectors = sectors(len(mini))
    mini_fat_sectors = sectors(len(mini_fat) * 4)
    dir_sectors = sectors((len(streams) + 1) * DIR_ENTRY)
    used = sum(big_sectors) + mini_sectors + mini_fat_sectors + dir_sectors
    fat_sectors = 1
    while fat_sectors * ENTRIES_PER_SECTOR < used + fat_sectors:
        fat_sectors += 1
    if fat_sectors > HEADER_DIFAT:
        raise SourceError("file too large for a header-only sector table")

    fat = [FREESECT] * (fat_sectors * ENTRIES_PER_SECTOR)
    next_sector = 0
    big_starts = []
    for count in big_sectors:
        big_starts.append(next_sector)
        _chain(fat, next_sector, count)
        next_sector += count
    mini_start = next_sector if mini_sectors else ENDOFCHAIN
    _chain(fat, next_sector, mini_sectors)
    next_sector += mini_sectors
    mini_fat_start = next_sector if mini_fat_sectors else ENDOFCHAIN
    _chain(fat, next_sector, mini_fat_sectors)
    next_sector += mini_fat_sectors
    dir_start = next_sector
    _chain(fat, next_sector, dir_sectors)
    next_sector += dir_sectors
    fat_start = next_sector
    for i in range(fat_sectors):
        fat[fat_start + i] = FATSECT

    # Directory: the root entry, then one entry per stream. The siblings form
    # a red-black tree: balanced, the deepest level red, all others black.
    count = len(streams) + 1
    levels, left, right = [0] * count, [NOSTREAM] * count, [NOSTREAM] * count
    ordered = sorted(range(1, count), key=lambda i: _sort_key(names[i - 1]))
    child = _tree(ordered, 0, levels, left, right)
    deepest = max(levels[1:], default=0)
    directory = bytearray(_dir_entry("Root Entry", 5, 1, NOSTREAM, NOSTREAM, child, mini_start, len(mini)))
    for i, ((name, data), (where, index)) in enumerate(zip(streams, placement), 1):
        start = index if where == "mini" else big_starts[index]
        colour = 0 if levels[i] == deepest and len(streams) > 1 else 1
        directory += _dir_entry(name, 2, colour, left[i], right[i], NOSTREAM, start, len(data))
    while len(directory) % SECTOR:
        directory += _dir_entry("", 0, 0, NOSTREAM, NOSTREAM, NOSTREAM, 0, 0)

    difat = [fat_start + i for i in range(fat_sectors)] + [FREESECT] * (HEADER_DIFAT - fat_sectors)
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + bytes(16)
              + struct.pack("<HHHHH6sIIIIIIIII", 0x3E, 3, 0xFFFE, 9, 6, bytes(6), 0, fat_sectors, dir_start, 0,
                            MINI_CUTOFF, mini_fat_start, mini_fat_sectors, ENDOFCHAIN, 0)
              + struct.pack(f"<{HEADER_DIFAT}I", *difat))
    assert len(header) == SECTOR

    body = bytearray()
    for data, count in zip(big, big_sectors):
        body += data.ljust(count * SECTOR, b"\0")
    body += bytes(mini).ljust(mini_sectors * SECTOR, b"\0")
    mini_fat_bytes = struct.pack(f"<{len(mini_fat)}I", *mini_fat)
    body += mini_fat_bytes.ljust(mini_fat_sectors * SECTOR, b"\xff")
    body += directory
    body += struct.pack(f"<{len(fat)}I", *fat)
    return header + bytes(body)


def language_file(source, key_files=()):
    sections = parse_source(source)
    for path in key_files:
        sections = merge(sections, parse_source(path))
    return compound_file([(name, section_stream(entries)) for name, entries in sections])


def main(argv):
    parser = argparse.ArgumentParser(description="Writes a language file from its source.")
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--keys", action="append", default=[], help="file of entries added to the source")
    args = parser.parse_args(argv)
    try:
        data = language_file(args.source, args.keys)
    except (SourceError, OSError, UnicodeError) as error:
        print(f"langdat: {error}", file=sys.stderr)
        return 1
    temporary = args.output + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
