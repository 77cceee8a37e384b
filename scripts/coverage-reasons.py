#!/usr/bin/env python3
"""Gives every function the journeys never ran its reason.

Reads the list scripts/coverage.sh writes (a file name, then its never-run functions as
"  line: demangled name") and the reasons in docs/coverage-reasons/*.md:

    ## The reason, in one line
    - path/of/File.cpp: Class::method, otherMethod, Class
    - path/of/folder/: *
    - path/of/Other.cpp: name — what this entry adds to the reason


A name stands for a function, for every function of a class or namespace it names, and for the lambdas
and local classes inside a function; "*" for every function of the file (or of the files under a folder
ending with "/"). Names are written without namespaces that start with a small letter, without
parameter lists and template arguments (as printed in the output). The first reason that names a
function is its reason.

Writes the functions by reason (the reasons' order; by file under each) to the output file, and prints
how many have a reason, the ones that have none (by file) and the reasons' entries that named no function
(removed or since run). Exits with 1 when a function has no reason.
    scripts/coverage-reasons.py [--reasons <folder>] <never-run list> [output file]
The reasons' folder is docs/coverage-reasons unless given (the whole suite's list has its own,
docs/coverage-reasons/suite).
"""
import glob
import os
import re
import sys


def strip_balanced(text, open_char, close_char):
    out, depth = [], 0
    for ch in text:
        if ch == open_char:
            depth += 1
        elif ch == close_char and depth:
            depth -= 1
        elif not depth:
            out.append(ch)
    return "".join(out)


def short_name(demangled):
    """'zorva::app::OneKeyRegOk::loadView()::$_0::operator()(zorva::ui::Control&) const' -> 'OneKeyRegOk::loadView::$_0'"""
    name = demangled.replace("(anonymous namespace)::", "")
    name = name.replace("operator()", "operator_call")
    # Operators whose spelling holds brackets the stripping below would take for argument lists.
    for op, word in (("operator<<=", "operator_shl_eq"), ("operator>>=", "operator_shr_eq"), ("operator<=>", "operator_cmp"),
                     ("operator<<", "operator_shl"), ("operator>>", "operator_shr"), ("operator<=", "operator_le"),
                     ("operator>=", "operator_ge"), ("operator<", "operator_lt"), ("operator>", "operator_gt"),
                     ("operator->", "operator_arrow")):
        name = name.replace(op, word)
    name = strip_balanced(name, "(", ")")
    name = strip_balanced(name, "<", ">")
    name = re.sub(r"(\s+(const|volatile|noexcept)\b|\s*&&|\s*&)", "", name).strip()
    name = name.split(" ")[-1]  # a return type printed before the name (template instantiations)
    name = re.sub(r"\[abi:[^\]]*\]", "", name)
    name = name.replace("::operator_call", "")
    parts = [p for p in name.split("::") if p]
    while len(parts) > 1 and re.fullmatch(r"[a-z_][a-z0-9_]*", parts[0]):
        parts.pop(0)
    return "::".join(parts)


def names_match(short, wanted):
    return (wanted == "*" or short == wanted or short.endswith("::" + wanted) or short.startswith(wanted + "::")
            or ("::" + wanted + "::") in short)


def read_list(path):
    functions = []  # (file, line, short)
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if not line.startswith(" "):
                current = line.strip()
                continue
            number, _, demangled = line.strip().partition(": ")
            functions.append((current, int(number), short_name(demangled)))
    return functions


def read_reasons(folder):
    reasons = []  # (reason, source, [(path, [names], entry text)])
    for path in sorted(glob.glob(os.path.join(folder, "*.md"))):
        current = None
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if line.startswith("## "):
                    current = (line[3:].strip(), f"{os.path.basename(path)}:{number}", [])
                    reasons.append(current)
                elif line.startswith("- ") and current is not None and ": " in line:
                    where, _, names = line[2:].partition(": ")
                    names, _, detail = names.partition(" — ")
                    wanted = [n.strip() for n in names.split(",") if n.strip()]
                    current[2].append((where.strip(), wanted, f"{os.path.basename(path)}:{number}", detail.strip()))
    return reasons


def file_matches(where, file):
    return file.startswith(where) if where.endswith("/") else file == where


def main():
    args = sys.argv[1:]
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.join(root, "docs", "coverage-reasons")
    if len(args) >= 2 and args[0] == "--reasons":
        folder = args[1]
        args = args[2:]
    if not args:
        print(__doc__)
        return 2
    functions = read_list(args[0])
    output = args[1] if len(args) > 1 else None
    reasons = read_reasons(folder)

    used = set()
    by_reason = {}
    without = []
    for file, number, short in functions:
        found = None
        for index, (_, _, entries) in enumerate(reasons):
            for where, wanted, source, detail in entries:
                if not file_matches(where, file):
                    continue
                for name in wanted:
                    if names_match(short, name):
                        found = (index, detail)
                        used.add((source, name))
                        break
                if found is not None:
                    break
            if found is not None:
                break
        if found is None:
            without.append((file, number, short))
        else:
            by_reason.setdefault(found[0], {}).setdefault((file, found[1]), []).append(short)

    lines = []
    for index, (reason, _, _) in enumerate(reasons):
        files = by_reason.get(index)
        if not files:
            continue
        count = sum(len(v) for v in files.values())
        lines.append(f"## {reason} ({count})")
        for file, detail in sorted(files):
            names = list(dict.fromkeys(files[(file, detail)]))
            lines.append(f"- {file}: {', '.join(names)}" + (f" — {detail}" if detail else ""))
        lines.append("")
    if output:
        with open(output, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))

    explained = len(functions) - len(without)
    print(f"{len(functions)} functions never ran: {explained} with a reason, {len(without)} without"
          + (f" (by reason: {output})" if output else ""))
    stale = [(source, name) for _, _, entries in reasons for _, wanted, source, _ in entries for name in wanted
             if (source, name) not in used]
    if stale:
        print(f"{len(stale)} names in {os.path.relpath(folder, root)} name no never-run function (run now, or gone):")
        for source, name in stale:
            print(f"  {source}: {name}")
    if without:
        print("without a reason:")
        current = None
        for file, number, short in without:
            if file != current:
                print(file)
                current = file
            print(f"  {number}: {short}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
