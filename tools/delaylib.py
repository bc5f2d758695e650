#!/usr/bin/env python3
"""Makes a delay-load import library from the toolchain's import library of
a system DLL: the same function symbols, but the DLL is loaded by the
program's first call into it (the MinGW runtime's __delayLoadHelper2), not
when the process starts. Members of the import library that are no import
stubs are copied over as they are. Data exports cannot be delay-loaded and
are left out.

Beside it goes a response file for the linker that names every function
with -u. GNU ld drops the code of an import stub whose own symbol nothing
references, and calls through __imp_ (every dllimport declaration) do not
reference it; a delay-load slot then points at nothing and the first call
jumps to address 0 (binutils bug 14339).

    delaylib.py --tools PREFIX IMPORT_LIB DLL_NAME OUTPUT RESPONSE_FILE
PREFIX is the binutils prefix ("i686-w64-mingw32-"): PREFIXnm, PREFIXar and
PREFIXdlltool are run.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def run(*command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True, **kwargs).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("import_lib")
    parser.add_argument("dll_name")
    parser.add_argument("output")
    parser.add_argument("response_file")
    args = parser.parse_args()

    stem = re.escape(os.path.basename(args.import_lib)[3:-2])  # libws2_32.a -> ws2_32
    stub = re.compile(r"^lib%s(s\d+|h|t)\.o$" % stem)
    functions = []
    own_members = []
    for line in run(args.tools + "nm", "-A", args.import_lib).splitlines():
        # "libws2_32.a:libws2_32s00180.o:00000000 T _socket@12"
        parts = line.split(":")
        if len(parts) < 3:
            continue
        member = parts[1]
        fields = parts[2].split()
        if not stub.match(member):
            if member not in own_members:
                own_members.append(member)
            continue
        # A stub with code is a function; its symbol without the leading
        # underscore of the C names is the name the .def file gives.
        if len(fields) == 3 and fields[1] == "T" and fields[2].startswith("_"):
            functions.append(fields[2][1:])
    if not functions:
        sys.exit("delaylib: no functions in %s" % args.import_lib)

    with tempfile.TemporaryDirectory() as work:
        definitions = os.path.join(work, "exports.def")
        with open(definitions, "w") as out:
            out.write("LIBRARY %s\nEXPORTS\n" % args.dll_name)
            for name in sorted(set(functions)):
                out.write("%s\n" % name)
        output = os.path.abspath(args.output)
        if os.path.exists(output):
            os.remove(output)
        run(args.tools + "dlltool", "--kill-at", "--input-def", definitions, "--dllname", args.dll_name,
            "--output-delaylib", output)
        if own_members:
            run(args.tools + "ar", "x", os.path.abspath(args.import_lib), *own_members, cwd=work)
            run(args.tools + "ar", "rs", output, *own_members, cwd=work)
    with open(args.response_file, "w") as out:
        for name in sorted(set(functions)):
            out.write("-u _%s\n" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
