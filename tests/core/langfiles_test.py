#!/usr/bin/python3
"""The language files as another program sees them.

Reads the files that the build wrote with olefile (an independent reader of
compound files), compares them with their sources, checks the sources
against each other, and drives the writer through the shapes that the
real sources do not reach (large streams, many streams, bad input).

  langfiles_test.py BUILT_LANGUAGE_DIR SOURCE_LANGUAGE_DIR SERVICE_KEYS_FILE
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
WRITER = os.path.join(HERE, "..", "..", "tools", "langdat.py")
LANGUAGES = ["cn", "tr", "jp", "ko", "ar", "fr", "pt", "ru", "id", "de", "es", "en"]
PLACEHOLDER = re.compile(r"%(?:%|[-+ #0]*\d*(?:\.\d+)?l?[a-zA-Z])")

BUILT, SOURCES, KEYS = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)


def read_source(path):
    """{section: {key: value}} of a source, read here on its own terms."""
    sections, current = {}, None
    with open(path, encoding="utf-8") as source:
        for line in source.read().splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("["):
                current = sections.setdefault(line.strip()[1:-1], {})
            else:
                key, value = line.split("=", 1)
                current[key] = value
    return sections


def unscramble(data):
    out = bytearray(data)
    for k in range(max(0, (len(out) - 1) // 4)):
        out[4 * k] ^= 0x24
        out[4 * k + 1] ^= 0x24
    return bytes(out)


def read_streams(path):
    """{stream name: [entry texts]} of a written file; the list ends at the
    empty entry, which must be there."""
    streams = {}
    with olefile.OleFileIO(path) as ole:
        for (name,) in ole.listdir():
            text = unscramble(ole.openstream(name).read()).decode("utf-16-le")
            assert text.endswith("\0\0"), f"{path}/{name} lacks the closing empty entry"
            streams[name] = text[:-2].split("\0")
    return streams


def write(source_text, *key_texts):
    """Runs the writer on the given source texts; returns (exit code, file bytes or stderr)."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "xx.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(source_text)
        args = [sys.executable, WRITER, source, os.path.join(folder, "xx.dat")]
        for i, text in enumerate(key_texts):
            keys = os.path.join(folder, f"keys{i}.txt")
            with open(keys, "w", encoding="utf-8") as f:
                f.write(text)
            args += ["--keys", keys]
        run = subprocess.run(args, capture_output=True, text=True)
        if run.returncode != 0:
            return run.returncode, run.stderr
        with open(os.path.join(folder, "xx.dat"), "rb") as f:
            return 0, f.read()


def streams_of(data):
    with tempfile.NamedTemporaryFile(suffix=".dat", delete=False) as f:
        f.write(data)
    try:
        return read_streams(f.name)
    finally:
        os.unlink(f.name)


class BuiltFiles(unittest.TestCase):
    def test_every_file_holds_its_source_and_the_service_keys(self):
        keys = read_source(KEYS)
        for lang in LANGUAGES:
            with self.subTest(lang=lang):
                streams = read_streams(os.path.join(BUILT, f"{lang}.dat"))
                expected = read_source(os.path.join(SOURCES, f"{lang}.txt"))
                for section, entries in keys.items():
                    expected.setdefault(section, {}).update(entries)
                self.assertEqual(set(streams), {"UI", "Message"})
                for section, entries in expected.items():
                    got = dict(entry.split("=", 1) for entry in streams[section])
                    self.assertEqual(len(got), len(streams[section]), f"repeated keys in {section}")
                    self.assertEqual(got, entries)


class Sources(unittest.TestCase):
    def test_every_language_has_the_english_keys_and_placeholders(self):
        english = read_source(os.path.join(SOURCES, "en.txt"))
        for lang in LANGUAGES:
            source = read_source(os.path.join(SOURCES, f"{lang}.txt"))
            for section, entries in english.items():
                with self.subTest(lang=lang, section=section):
                    self.assertEqual(set(source.get(section, {})), set(entries))
                    for key, value in entries.items():
                        self.assertEqual(PLACEHOLDER.findall(source[section][key]), PLACEHOLDER.findall(value),
                                         f"{lang} {section}/{key}")

    def test_texts_of_other_languages_are_their_own(self):
        english = read_source(os.path.join(SOURCES, "en.txt"))
        for lang in LANGUAGES:
            if lang == "en":
                continue
            source = read_source(os.path.join(SOURCES, f"{lang}.txt"))
            same = [key for key, value in english["Message"].items() if source["Message"][key] == value]
            self.assertLessEqual(len(same), 1, f"{lang}: untranslated {same}")


class Writer(unittest.TestCase):
    def test_small_and_large_streams_among_many(self):
        big = "".join(f"Key{i}=" + "w" * 60 + "\n" for i in range(200))  # ~25 KB: sectors of its own
        source = "[UI]\nA=1\nB=x=y\nEmpty=\n" + "".join(f"[S{i}]\nK=v{i}\n" for i in range(9)) + "[Big]\n" + big
        code, data = write(source)
        self.assertEqual(code, 0, data)
        streams = streams_of(data)
        self.assertEqual(streams["UI"], ["A=1", "B=x=y", "Empty="])
        for i in range(9):
            self.assertEqual(streams[f"S{i}"], [f"K=v{i}"])
        self.assertEqual(len(streams["Big"]), 200)
        self.assertEqual(streams["Big"][199], "Key199=" + "w" * 60)

    def test_keys_files_replace_and_add_entries(self):
        code, data = write("[UI]\nApiKey=placeholder\nTitle=t\n", "[UI]\nApiKey=real\nSMSKey=s\n[Extra]\nX=1\n")
        self.assertEqual(code, 0, data)
        streams = streams_of(data)
        self.assertEqual(streams["UI"], ["ApiKey=real", "Title=t", "SMSKey=s"])
        self.assertEqual(streams["Extra"], ["X=1"])

    def test_scrambling_stops_before_the_word_at_the_end(self):
        code, data = write("[UI]\nAB=\n")  # "AB=\0\0": 10 bytes, words 0 and 1 scrambled
        self.assertEqual(code, 0, data)
        with tempfile.NamedTemporaryFile(suffix=".dat", delete=False) as f:
            f.write(data)
        try:
            with olefile.OleFileIO(f.name) as ole:
                self.assertEqual(ole.openstream("UI").read(), bytes([0x41 ^ 0x24, 0x24, 0x42, 0, 0x3D ^ 0x24, 0x24,
                                                                    0, 0, 0, 0]))
        finally:
            os.unlink(f.name)

    def test_bad_sources_are_refused(self):
        cases = {
            "no equals sign": "[UI]\nJustText\n",
            "empty key": "[UI]\n=value\n",
            "entry before a section": "A=1\n[UI]\n",
            "repeated key": "[UI]\nA=1\nA=2\n",
            "section too large for the reader": "[UI]\n" + "".join(f"K{i}=" + "x" * 200 + "\n" for i in range(330)),
        }
        for name, source in cases.items():
            with self.subTest(name):
                code, message = write(source)
                self.assertNotEqual(code, 0)
                self.assertIn("langdat:", message)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
