#!/usr/bin/env python3
"""Holds every catch-all of the product to a log line of what it caught.

    check-catch-alls.py check <source folder>      fails on a `catch (...)` block of the
                                                   product that writes no log line
    check-catch-alls.py self-test <source folder>  the rule against a table of blocks
"""
import re
import sys
from pathlib import Path

from cpp_text import without_comments

PRODUCT = ["app", "core", "duilib", "httpclient", "services", "webengine", "liveupdate"]
SOURCE_SUFFIXES = {".h", ".cpp"}

# The calls that write the line "<place> failed: <what>": core's, the
# handler guard's (app/ui/HandlerGuard.h), the web engine's own
# (webengine/EngineLog.h) and the one the picture kernels are given
# (app/imaging/FailureLog.h).
LOGGERS = re.compile(r"\b(LogCurrentException|LogHandlerFailure|LogFailure|ReportCurrentException)\s*\(")

# The catch-alls that stay silent, by file and the function they stand in.
ALLOWED = {
    # The log writer itself: the first names an exception that is no
    # std::exception (its line follows, "unknown exception"); the second is a
    # line that could not be written.
    ("core/Log.cpp", "LogCurrentException"),
    # Sorts an exception its caller has logged already.
    ("app/online/ProgramServicesUpdate.cpp", "DescribeHardwareFault"),
}

CATCH_ALL = re.compile(r"\bcatch\s*\(\s*\.\.\.\s*\)\s*\{")
# A definition begins at the start of a line: "<type> <name>(" or "<type> Class::<name>(".
DEFINITION = re.compile(r"^[A-Za-z_][^;(]*?\b(\w+)\s*\(")


def block_end(code, start):
    """The index just past the brace that closes the block opened before `start`."""
    depth = 1
    for i in range(start, len(code)):
        depth += {"{": 1, "}": -1}.get(code[i], 0)
        if depth == 0:
            return i + 1
    return len(code)


def own_body(body):
    """A catch-all's body without the catch-all blocks nested in it."""
    out, at = [], 0
    for match in CATCH_ALL.finditer(body):
        if match.start() < at:
            continue
        out.append(body[at : match.start()])
        at = block_end(body, match.end())
    out.append(body[at:])
    return "".join(out)


def function_at(lines, number):
    """The name of the definition that the line `number` stands in."""
    for line in reversed(lines[:number]):
        match = DEFINITION.match(line)
        if match and not line.startswith(("namespace", "class", "struct", "using", "template", "#")):
            return match.group(1)
    return ""


def silent_catch_alls(path, text):
    code = without_comments(text)
    lines = code.split("\n")
    problems = []
    for match in CATCH_ALL.finditer(code):
        body = code[match.end() : block_end(code, match.end()) - 1]
        if LOGGERS.search(own_body(body)):
            continue
        number = code.count("\n", 0, match.start()) + 1
        function = function_at(lines, number)
        if (path, function) in ALLOWED:
            continue
        problems.append(f"{path}:{number}: a catch-all in {function or 'this file'} writes no log line")
    return problems


def product_files(root):
    for folder in PRODUCT:
        for file in sorted((root / folder).rglob("*")):
            if file.is_file() and file.suffix in SOURCE_SUFFIXES:
                yield file.relative_to(root).as_posix(), file.read_text(encoding="utf-8", errors="replace")


def report(problems):
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


# (file, text, flagged)
CASES = [
    ("core/A.cpp", "void F() {\n    try {\n        G();\n    } catch (...) {\n    }\n}\n", True),
    ("core/A.cpp", "void F() {\n    try {\n        G();\n    } catch (...) {\n        return;  // no memory\n    }\n}\n",
     True),
    ("core/A.cpp", 'void F() {\n    try {\n        G();\n    } catch (...) {\n        LogCurrentException(L"F");\n    }\n}\n',
     False),
    ("core/A.cpp", "void F() {\n    try {\n        G();\n    } catch (...) {  // LogCurrentException(L\"F\")\n    }\n}\n",
     True),
    ("core/A.cpp", 'void F() noexcept try {\n    G();\n} catch (...) {\n    LogCurrentException(L"F");\n}\n', False),
    ("core/A.cpp", "void F() noexcept try {\n    G();\n} catch(...){\n}\n", True),
    ("core/A.cpp", "void F() {\n    try {\n        G();\n    } catch (const std::exception&) {\n    }\n}\n", False),
    ("core/A.cpp", 'const wchar_t* kText = L"catch (...) {}";\n', False),
    ("webengine/A.cpp", 'void F() noexcept try {\n    G();\n} catch (...) {\n    LogFailure(L"F");\n}\n', False),
    ("app/imaging/A.cpp", 'void F() {\n    try {\n        G();\n    } catch (...) {\n        ReportCurrentException(L"F");\n    }\n}\n',
     False),
    # The outer block must log on its own, not only through the one nested in it.
    ("core/A.cpp", "void F() {\n    try {\n        G();\n    } catch (...) {\n        try {\n            H();\n"
     '        } catch (...) {\n            LogCurrentException(L"H");\n        }\n    }\n}\n', True),
    ("core/A.cpp", 'void F() {\n    try {\n        G();\n    } catch (...) {\n        LogCurrentException(L"G");\n'
     '        try {\n            H();\n        } catch (...) {\n            LogCurrentException(L"H");\n        }\n'
     "    }\n}\n", False),
    ("core/Log.cpp", "void LogCurrentException(const wchar_t* where) noexcept {\n    try {\n        W();\n"
     "    } catch (...) {\n    }\n}\n", False),
    ("core/Log.cpp", "void WriteLogLine(const wchar_t* format, ...) {\n    try {\n        W();\n    } catch (...) {\n"
     "    }\n}\n", True),
]


def self_test():
    failures = []
    for path, text, flagged in CASES:
        if bool(silent_catch_alls(path, text)) != flagged:
            failures.append(f"{'missed' if flagged else 'flagged'} {path}: {text!r}")
    return report(failures)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("check", "self-test"):
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "self-test":
        return self_test()
    root = Path(argv[2])
    return report([p for path, text in product_files(root) for p in silent_catch_alls(path, text)])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
