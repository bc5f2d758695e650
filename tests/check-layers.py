#!/usr/bin/env python3
"""Holds the source folders to the layers of README.md ("Layers").

    check-layers.py includes <source folder>  fails on an include, a link or a
                                              source file against the layers
    check-layers.py gdi <source folder>       fails on a raw GDI call in duikitu or node.dll
    check-layers.py self-test <source folder> the rules against a table of lines,
                                              and the table below against README.md
"""
import re
import sys
from pathlib import Path

from cpp_text import without_comments

# Each layer and the layers it stands on, as README.md's "Layers" table says.
# A layer may include its own headers and those of every layer below it (what
# it stands on, and what those stand on); never one above or beside it.
STANDS_ON = {
    "core": [],
    "duilib": ["core"],
    "httpclient": ["core"],
    "services": ["core", "duilib", "httpclient"],
    "app/imaging": [],
    "app/ui": ["core", "services", "duilib", "app/imaging"],
    "app/canvas": ["app/ui", "app/imaging"],
    "app": ["core", "duilib", "httpclient", "services", "app/imaging", "app/ui", "app/canvas"],
    "webengine": ["core"],
    "liveupdate": [],
}

# The one header a layer may include from a layer it does not stand on.
EXCEPTIONS = {
    "webengine": ["duilib/WkeApi.h"],  # the engine contract it implements
}

# duikitu and the web engine make, select and free no GDI object by hand:
# memory DCs, GDI objects and selections go through the owners of core
# (core/Handles.h and the headers split from it), the only place where these
# calls stand.
RAW_GDI_CALLS = ["CreateCompatibleDC", "DeleteDC", "DeleteObject", "SelectObject"]
RAW_GDI_FOLDERS = ["duilib", "webengine"]

SOURCE_SUFFIXES = {".h", ".hpp", ".inl", ".c", ".cpp", ".rc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LIBRARY = re.compile(r"\badd_library\s*\(\s*([\w.-]+)")
SOURCE_REFERENCE = re.compile(r"\$\{CMAKE_SOURCE_DIR\}/([^\s)\"]+)")
GDI_CALL = re.compile(r"\b(" + "|".join(RAW_GDI_CALLS) + r")\s*\(")


def below(layer):
    """Every layer `layer` stands on, directly or through another."""
    seen, todo = set(), list(STANDS_ON[layer])
    while todo:
        lower = todo.pop()
        if lower not in seen:
            seen.add(lower)
            todo.extend(STANDS_ON[lower])
    return seen


def layer_of(path):
    """The layer a repository path belongs to (the longest folder that
    matches), or None outside the layers."""
    matches = [layer for layer in STANDS_ON if path.startswith(layer + "/")]
    return max(matches, key=len) if matches else None


def problem(path, number, layer, what):
    stands = ", ".join(STANDS_ON[layer]) or "nothing"
    return f"{path}:{number}: {layer} {what}, but {layer} stands on {stands}"


def include_problems(path, text):
    layer = layer_of(path)
    if layer is None:
        return []
    allowed = below(layer) | {layer}
    code = without_comments(text).split("\n")
    problems = []
    for number, line in enumerate(text.split("\n"), 1):
        match = INCLUDE.match(line)
        if not match or not code[number - 1].lstrip().startswith("#"):
            continue
        header = match.group(1)
        target = layer_of(header)
        if target is None or target in allowed or header in EXCEPTIONS.get(layer, []):
            continue
        problems.append(problem(path, number, layer, f"includes {header}"))
    return problems


def cmake_code(text):
    """CMake text without its comments, lines kept in place."""
    return "\n".join(line.split("#", 1)[0] for line in text.split("\n"))


def cmake_problems(path, text, libraries):
    """A layer's CMakeLists.txt links only the libraries of what it stands on
    and compiles no other layer's source; `libraries` maps each library to
    its layer."""
    layer = layer_of(path)
    if layer is None:
        return []
    allowed = below(layer) | {layer}
    problems = []
    for number, code in enumerate(cmake_code(text).split("\n"), 1):
        for library, owner in libraries.items():
            if owner not in allowed and re.search(r"(?<![\w.-])" + re.escape(library) + r"(?![\w.-])", code):
                problems.append(problem(path, number, layer, f"links {library} of {owner}"))
        for source in SOURCE_REFERENCE.findall(code):
            owner = layer_of(source)
            if owner is not None and owner not in allowed:
                problems.append(problem(path, number, layer, f"compiles {source}"))
    return problems


def gdi_problems(path, text):
    if layer_of(path) not in RAW_GDI_FOLDERS:
        return []
    problems = []
    for number, line in enumerate(without_comments(text).split("\n"), 1):
        for match in GDI_CALL.finditer(line):
            before = line[: match.start()].rstrip()
            qualified = re.search(r"\w::$", before) is not None
            if before.endswith((".", "->")) or qualified:
                continue  # a member or another namespace's function of that name
            problems.append(f"{path}:{number}: raw {match.group(1)}; use core's GDI owners")
    return problems


def layer_files(root, keep):
    """(path, text) of each file of the layers whose name passes `keep`."""
    found = set()
    for layer in STANDS_ON:
        if (root / layer).is_dir():
            found.update(file for file in (root / layer).rglob("*") if file.is_file() and keep(file))
    for file in sorted(found):
        yield file.relative_to(root).as_posix(), file.read_text(encoding="utf-8", errors="replace")


def is_source(file):
    return file.suffix in SOURCE_SUFFIXES


def is_cmake(file):
    return file.name == "CMakeLists.txt"


def layer_libraries(root):
    """Each library a layer's CMakeLists.txt makes, with that layer."""
    return {
        library: layer_of(path)
        for path, text in layer_files(root, is_cmake)
        for library in LIBRARY.findall(cmake_code(text))
    }


def report(problems):
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


def check_includes(root):
    libraries = layer_libraries(root)
    problems = [p for path, text in layer_files(root, is_source) for p in include_problems(path, text)]
    problems += [p for path, text in layer_files(root, is_cmake) for p in cmake_problems(path, text, libraries)]
    return report(problems)


def check_gdi(root):
    return report([p for path, text in layer_files(root, is_source) for p in gdi_problems(path, text)])


# The libraries the cases of CMakeLists.txt lines know.
CASE_LIBRARIES = {
    "snipvera_core": "core",
    "duikitu": "duilib",
    "snipvera_services": "services",
    "snipvera_ui": "app/ui",
    "snipvera_canvas": "app/canvas",
    "snipvera_app": "app",
    "snipvera_webengine": "webengine",
}

# (file, line, rule, flagged)
CASES = [
    ("core/A.cpp", '#include "core/Log.h"', include_problems, False),
    ("core/A.cpp", '#include "services/ServerUrls.h"', include_problems, True),
    ("core/A.cpp", '  #  include "duilib/UIlib.h"', include_problems, True),
    ("core/A.cpp", '// #include "services/ServerUrls.h"', include_problems, False),
    ("core/A.cpp", '#include <gdiplus.h>', include_problems, False),
    ("core/A.cpp", '#include "json/json.h"', include_problems, False),
    ("duilib/A.cpp", '#include "core/Handles.h"', include_problems, False),
    ("duilib/A.cpp", '#include "app/ui/MessageDlg.h"', include_problems, True),
    ("httpclient/A.cpp", '#include "core/Handles.h"', include_problems, False),
    ("httpclient/A.cpp", '#include "services/Update.h"', include_problems, True),
    ("services/A.cpp", '#include "httpclient/HttpClient.h"', include_problems, False),
    ("services/A.cpp", '#include "app/AppMessages.h"', include_problems, True),
    ("app/imaging/A.cpp", '#include "app/imaging/Blur.h"', include_problems, False),
    ("app/imaging/A.cpp", '#include "core/Log.h"', include_problems, True),
    ("app/ui/A.cpp", '#include "services/ServerUrls.h"', include_problems, False),
    ("app/ui/A.cpp", '#include "app/imaging/Blur.h"', include_problems, False),
    ("app/ui/A.cpp", '#include "app/canvas/Canvas.h"', include_problems, True),
    ("app/ui/A.cpp", '#include "app/CutoutWorker.h"', include_problems, True),
    ("app/canvas/A.cpp", '#include "duilib/ControlUI.h"', include_problems, False),
    ("app/canvas/A.cpp", '#include "app/imaging/Blur.h"', include_problems, False),
    ("app/canvas/A.cpp", '#include "app/CutoutWorker.h"', include_problems, True),
    ("app/Main.cpp", '#include "app/canvas/Canvas.h"', include_problems, False),
    ("app/Main.cpp", '#include "webengine/Engine.h"', include_problems, True),
    ("webengine/A.cpp", '#include "duilib/WkeApi.h"', include_problems, False),
    ("webengine/A.cpp", '#include "duilib/ControlUI.h"', include_problems, True),
    ("webengine/A.cpp", '#include "duilib/WkeBinding.h"', include_problems, True),
    ("webengine/A.cpp", '#include "core/CurlEasy.h"', include_problems, False),
    ("webengine/CMakeLists.txt", "target_link_libraries(snipvera_webengine PUBLIC snipvera_core)", cmake_problems,
     False),
    ("webengine/CMakeLists.txt", "target_link_libraries(webengine_node PRIVATE duikitu)", cmake_problems, True),
    ("app/CMakeLists.txt", "target_link_libraries(Snipvera PRIVATE snipvera_webengine)", cmake_problems, True),
    ("tests/core/A.cpp", '#include "app/CutoutWorker.h"', include_problems, False),
    ("core/CMakeLists.txt", "target_link_libraries(snipvera_core PUBLIC gdi32)", cmake_problems, False),
    ("core/CMakeLists.txt", "  snipvera_services", cmake_problems, True),
    ("core/CMakeLists.txt", "target_sources(x PRIVATE ${CMAKE_SOURCE_DIR}/services/ServerUrls.cpp)",
     cmake_problems, True),
    ("core/CMakeLists.txt", "# not snipvera_services", cmake_problems, False),
    ("duilib/CMakeLists.txt", "DEPENDS ${CMAKE_SOURCE_DIR}/tools/skinpack.py", cmake_problems, False),
    ("httpclient/CMakeLists.txt", "target_link_libraries(h PUBLIC snipvera_core wininet)", cmake_problems, False),
    ("app/ui/CMakeLists.txt", "target_link_libraries(snipvera_ui PUBLIC duikitu)", cmake_problems, False),
    ("app/ui/CMakeLists.txt", "target_link_libraries(snipvera_ui PUBLIC snipvera_app)", cmake_problems, True),
    ("app/ui/CMakeLists.txt", "target_link_libraries(snipvera_ui PUBLIC snipvera_canvas)", cmake_problems, True),
    ("app/canvas/CMakeLists.txt", "target_link_libraries(snipvera_canvas PUBLIC snipvera_ui snipvera_imaging)",
     cmake_problems, False),
    ("app/ui/A.cpp", '#include "app/canvas/DrawPanel.h"', include_problems, True),
    ("duilib/Render.cpp", "    DeleteObject(clip);", gdi_problems, True),
    ("duilib/Render.cpp", "    ::SelectObject(dc, old);", gdi_problems, True),
    ("duilib/Render.h", "HDC dc = CreateCompatibleDC (screen);", gdi_problems, True),
    ("duilib/Render.cpp", "if (dc) DeleteDC(dc);", gdi_problems, True),
    ("duilib/Render.cpp", "core::SelectedObject font(dc, hFont);", gdi_problems, False),
    ("duilib/Render.cpp", "owner.SelectObject(font);", gdi_problems, False),
    ("duilib/Render.cpp", "// DeleteObject(h) is the owner's job", gdi_problems, False),
    ("duilib/Render.cpp", 'Log(L"DeleteObject(h) failed");', gdi_problems, False),
    ("core/GdiHandles.h", "static void Close(Handle h) { ::DeleteObject(h); }", gdi_problems, False),
    ("app/ui/WndShadow.cpp", "DeleteObject(bmp);", gdi_problems, False),
    ("webengine/PageView.cpp", "SelectObject(dc, font);", gdi_problems, True),
    ("webengine/PageView.cpp", "const core::SelectedObject font(dc, title.get());", gdi_problems, False),
]


def readme_layers(readme):
    """README.md's "Layers" table: folder -> the folders and single headers
    it names as what the folder stands on."""
    lines = readme.split("\n")
    start = next((i for i, line in enumerate(lines) if line.startswith("Layers")), len(lines))
    table = {}
    for line in lines[start + 1 :]:
        if line.startswith("| `"):
            cells = line.split("|")
            names = re.findall(r"`([^`]+)`", cells[2])
            table[re.findall(r"`([^`]+)/`", cells[1])[0]] = [name.rstrip("/") for name in names]
        elif table and not line.startswith("|"):
            break
    return table


def self_test(root):
    failures = []
    for path, line, check, flagged in CASES:
        found = check(path, line, CASE_LIBRARIES) if check is cmake_problems else check(path, line)
        if bool(found) != flagged:
            failures.append(f"{check.__name__} {'missed' if flagged else 'flagged'} {path}: {line}")
    documented = readme_layers((root / "README.md").read_text(encoding="utf-8"))
    checked = {layer: sorted(lower + EXCEPTIONS.get(layer, [])) for layer, lower in STANDS_ON.items()}
    if {layer: sorted(names) for layer, names in documented.items()} != checked:
        failures.append(f"README.md's Layers table {documented} differs from the check's {checked}")
    return report(failures)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("includes", "gdi", "self-test"):
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(argv[2])
    if argv[1] == "self-test":
        return self_test(root)
    return check_includes(root) if argv[1] == "includes" else check_gdi(root)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
