#!/usr/bin/env python3
"""Holds app/ to one guard per library hook (app/ui/HandlerGuard.h).

Every hook that duikitu.dll calls is noexcept, so a class of the program
overrides one with "noexcept override" (or "noexcept final", or with a
noexcept(...) that is not plainly false). Only the guarded bases of app/ui
may do that: each runs the hook's body through RunHandler around a virtual
that may throw, which the windows, controls and callbacks override instead.
A few hooks answer with a literal or a cast and stay where they are
(QUERY_HOOKS).

The check reads the words "override" and "final": an override written
without either is what the build's -Werror=suggest-override refuses, and
the self-test, given the compiler and the build's options, proves that it
does.

    check-guards.py check <source folder>      fails on a hook overridden outside
                                               a guarded base, or a guarded base's
                                               hook left open to overriding
    check-guards.py self-test <source folder> [<compiler> <option>...]
                                               the rules against a table of sources,
                                               and the compiler against an override
                                               without its keyword
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from cpp_text import without_comments

# The guarded bases; each implements its hooks once, as final.
GUARDED_BASES = {
    "CGuardedWindow",  # app/ui/GuardedWindow.h: the skinned windows
    "CGuardedPopup",  # app/ui/GuardedPopup.h: the popups with a paint manager of their own
    "CGuardedControl",  # app/ui/GuardedControl.h: the program's controls
    "CGuardedWebCallback",  # app/ui/GuardedWebCallback.h: the listeners to web views
    "CGuardedBuilderCallback",  # app/ui/GuardedBuilderCallback.h: the skin builder callbacks
}

# Hooks that stay with the classes, each with the reason it needs no guard.
QUERY_HOOKS = {
    "GetWindowClassName": "returns the window class's name, a literal",
    "GetClassStyle": "returns the window class's style, a constant",
    "GetSkinFile": "returns the skin file's name, a literal",
    "GetSkinFolder": "returns the skin folder's name, a literal",
    "GetClass": "returns the control's class name, a literal",
    "GetInterface": "compares a name and returns the control cast or its base's answer",
}

SOURCE_SUFFIXES = {".h", ".hpp", ".inl", ".cpp"}
NOEXCEPT = re.compile(r"\bnoexcept\b\s*")
SPECIFIERS = re.compile(r"(?:\s*\b(?:override|final)\b)+")
CLASS = re.compile(r"\b(?<!enum )(?:class|struct)\s+(\w+)")


def class_scopes(code):
    """(name, start, end) of each class body in `code`: the offsets of its
    braces."""
    scopes = []
    for match in CLASS.finditer(code):
        brace = code.find("{", match.end())
        stop = code.find(";", match.end())
        if brace < 0 or (0 <= stop < brace) or "(" in code[match.end() : brace]:
            continue  # a declaration, or the word inside a template argument
        depth, end = 0, len(code)
        for i in range(brace, len(code)):
            if code[i] == "{":
                depth += 1
            elif code[i] == "}":
                depth -= 1
                if depth == 0:
                    end = i
                    break
        scopes.append((match.group(1), brace, end))
    return scopes


def function_name(code, at):
    """The name of the function whose declaration ends before offset `at`
    (its parameter list, then qualifiers such as const)."""
    i = code.rfind(")", 0, at)
    depth = 0
    while i >= 0:
        if code[i] == ")":
            depth += 1
        elif code[i] == "(":
            depth -= 1
            if depth == 0:
                break
        i -= 1
    name = re.search(r"(~?\w+)\s*$", code[:i])
    return name.group(1) if name else "?"


def hooks(code):
    """(offset, specifiers) of each declaration that is noexcept, with an
    operand other than a plain false, and carries override or final."""
    found = []
    for match in NOEXCEPT.finditer(code):
        after = match.end()
        operand = None
        if code.startswith("(", after):
            depth, i = 0, after
            while i < len(code):
                depth += {"(": 1, ")": -1}.get(code[i], 0)
                if depth == 0:
                    break
                i += 1
            operand, after = code[after + 1 : i].strip(), i + 1
        specifiers = SPECIFIERS.match(code, after)
        # noexcept(false) may throw: no library hook, whose override could not compile
        if specifiers and operand != "false":
            found.append((match.start(), specifiers.group(0).split()))
    return found


def hook_problems(path, text):
    if not path.startswith("app/"):
        return []
    code = without_comments(text)
    scopes = class_scopes(code)
    problems = []
    for start, specifiers in hooks(code):
        inside = [scope for scope in scopes if scope[1] < start < scope[2]]
        owner = max(inside, key=lambda scope: scope[1])[0] if inside else "?"
        name = function_name(code, start)
        line = code.count("\n", 0, start) + 1
        if owner in GUARDED_BASES:
            if "final" not in specifiers:
                problems.append(f"{path}:{line}: {owner}::{name} is a guarded hook: make it final")
        elif name not in QUERY_HOOKS:
            problems.append(
                f"{path}:{line}: {owner}::{name} overrides a library hook without its guard: derive from a "
                "guarded base of app/ui and override its virtual"
            )
    return problems


def check(root):
    problems = []
    for file in sorted((root / "app").rglob("*")):
        if file.is_file() and file.suffix in SOURCE_SUFFIXES:
            path = file.relative_to(root).as_posix()
            problems += hook_problems(path, file.read_text(encoding="utf-8", errors="replace"))
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


# (path, source, problems expected)
CASES = [
    ("app/ui/A.h", "class A : public MyBaseWindow {\n  void OnClickControl(TNotifyUI& msg) override;\n};", 0),
    ("app/ui/A.h", "class A : public MyBaseWindow {\n  void Notify(TNotifyUI& msg) noexcept override;\n};", 1),
    ("app/ui/A.h", "class A : public MyBaseWindow {\n  void OnClick(TNotifyUI& msg) noexcept final;\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  LRESULT HandleMessage(UINT m, WPARAM w,\n"
     "                        LPARAM l) noexcept override { return 0; }\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  std::wstring GetText() const noexcept override;\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  // void Notify(TNotifyUI& msg) noexcept override;\n};", 0),
    ("app/ui/A.h", "class A : public X {\n  const wchar_t* GetSkinFile() noexcept override { return L\"a.xml\"; }\n"
     "  const wchar_t* GetWindowClassName() const noexcept override;\n};", 0),
    ("app/ui/A.h", "class A : public X {\n  void* GetInterface(const wchar_t* name) noexcept override;\n};", 0),
    ("app/ui/A.cpp", "namespace {\nenum class Kind { a, b };\nclass Notes final : public CVerticalLayoutUI {\n"
     "  void SetText(const std::wstring& text) noexcept override {\n    if (x) { y(); }\n  }\n};\n}", 1),
    ("app/ui/A.h", "class CGuardedWindow : public WindowImplBase {\n"
     "  LRESULT OnTimer(UINT m, WPARAM w, LPARAM l, bool& h) noexcept final;\n};", 0),
    ("app/ui/A.h", "class CGuardedWindow : public WindowImplBase {\n"
     "  LRESULT OnTimer(UINT m, WPARAM w, LPARAM l, bool& h) noexcept override;\n};", 1),
    ("app/ui/A.h", "template <typename Base>\nclass CGuardedControl : public Base {\n"
     "  void DoPaint(HDC dc, const RECT& r) noexcept final { RunHandler(n, [&] { OnPaint(dc, r); }); }\n};", 0),
    ("app/ui/A.h", "class CGuardedWindow;\nclass A : public CGuardedWindow {\n"
     "  void Init() noexcept override;\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  struct Inner {\n    int a;\n  };\n  void Init() noexcept override;\n};", 1),
    ("tests/A.h", "class A : public X {\n  void Notify(TNotifyUI& msg) noexcept override;\n};", 0),
    # noexcept spelled with its operand, and the two specifiers in either order
    ("app/ui/A.h", "class A : public X {\n  void Notify(TNotifyUI& msg) noexcept(true) override;\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  void Notify(TNotifyUI& msg) noexcept( true )final;\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  void Init() noexcept(noexcept(Base::Init())) override;\n};", 1),
    ("app/ui/A.h", "class A : public X {\n  void Notify(TNotifyUI& msg) noexcept(false) override;\n};", 0),
    ("app/ui/A.h", "class CGuardedWindow : public WindowImplBase {\n"
     "  void OnFinalMessage(HWND wnd) noexcept(true) override final;\n};", 0),
    ("app/ui/A.h", "class CGuardedWindow : public WindowImplBase {\n"
     "  void OnFinalMessage(HWND wnd) noexcept(true) override;\n};", 1),
]

# (source, compiles): a library hook overridden with and without its keyword,
# for the compiler with the build's options.
COMPILER_CASES = [
    ("struct Hook {\n  virtual ~Hook() = default;\n  virtual void Notify() noexcept;\n};\n"
     "struct Window : Hook {\n  void Notify() noexcept override;\n};\n", True),
    ("struct Hook {\n  virtual ~Hook() = default;\n  virtual void Notify() noexcept;\n};\n"
     "struct Window : Hook {\n  void Notify() noexcept;\n};\n", False),
    ("struct Hook {\n  virtual ~Hook() = default;\n  virtual void Notify() noexcept;\n};\n"
     "struct Window : Hook {\n  virtual void Notify() noexcept(true);\n};\n", False),
]


def compiler_problems(compiler, options):
    """What the compiler with `options` makes of COMPILER_CASES."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        source = Path(folder) / "hook.cpp"
        for text, compiles in COMPILER_CASES:
            source.write_text(text, encoding="utf-8")
            run = subprocess.run([compiler, *options, "-std=c++20", "-fsyntax-only", str(source)],
                                 capture_output=True, text=True)
            if (run.returncode == 0) != compiles:
                problems.append(
                    f"{compiler} {' '.join(options)}: {'refused' if compiles else 'accepted'}:\n{text}{run.stderr}"
                )
    return problems


def self_test(compiler_command):
    failures = []
    for path, source, expected in CASES:
        found = hook_problems(path, source)
        if len(found) != expected:
            failures.append(f"{path}: {expected} problem(s) expected, found {found} in:\n{source}")
    if compiler_command:
        failures += compiler_problems(compiler_command[0], compiler_command[1:])
    for line in failures:
        print(line, file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if len(argv) < 3 or argv[1] not in ("check", "self-test") or (argv[1] == "check" and len(argv) != 3):
        print(__doc__, file=sys.stderr)
        return 2
    return self_test(argv[3:]) if argv[1] == "self-test" else check(Path(argv[2]))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
