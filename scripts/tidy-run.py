#!/usr/bin/env python3
"""Runs clang-tidy over the program's own sources, every unity batch of a target joined into one unit.

tidy-run.py <build dir> <jobs> <config file> <header filter> <sources regex>

What clang-tidy costs per translation unit is mostly the shared headers (Qt, protobuf, asio, the
standard library): parsing them and walking their declarations with every check's matchers. The
build's batches hold 16 sources each; here all sources of a target are checked as one unit, so a
target pays for its headers once. Where sources clash as one unit (two files' internal names alike,
which the build's smaller batches keep apart), clang-tidy reports compile errors: the files the
errors name are then checked as a unit of their own, apart from the rest (splitting again while a
unit still clashes, down to single files, whose errors are real), and a line says so. The largest
units start first. Prints clang-tidy's output of every unit it keeps.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

build, jobs, config, header_filter, sources = sys.argv[1:6]
jobs = max(1, int(jobs))
ours = re.compile(sources)
config = os.path.abspath(config)
units_dir = os.path.abspath(os.path.join(build, "tidy-units"))
os.makedirs(units_dir, exist_ok=True)

targets = {}  # a target's Unity folder -> (its compile command's arguments, its sources in order)
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    name = entry["file"]
    if not ours.match(name) or "/Unity/" not in name or not name.endswith("_cxx.cxx"):
        continue
    # The compiler's arguments without the compiler, the output and the input.
    words = shlex.split(entry["command"])[1:]
    arguments = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-c"):
            skip = True
        else:
            arguments.append(word)
    with open(name) as batch:
        files = re.findall(r'^#include "([^"]+)"', batch.read(), re.MULTILINE)
    folder = name.rpartition("/Unity/")[0]
    target = targets.setdefault(folder, (arguments, entry["directory"], []))
    target[2].extend((os.path.basename(name), f) for f in files)

counter = 0


def unit_file(folder, files):
    """Writes a unit including the files and returns its name."""
    global counter
    counter += 1
    name = os.path.join(units_dir, "%s_%d.cxx" % (os.path.basename(folder), counter))
    with open(name, "w") as out:
        out.write("/* sources of one target, checked by clang-tidy as one unit */\n\n")
        out.writelines('#include "%s"\n' % f for f in files)
    return name


def tidy(name, arguments, directory):
    run = subprocess.run(["clang-tidy-16", "--quiet", "--config-file=" + config,
                          "--header-filter=" + header_filter, "--extra-arg=-ferror-limit=0", name, "--"]
                         + arguments, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    return run.returncode, run.stdout


status = 0
pending = []
for folder, (arguments, directory, files) in targets.items():
    # In the build's batch order, so a unit sees its files as the build does.
    files = [f for _, f in sorted(files, key=lambda item: int(re.search(r"unity_(\d+)", item[0]).group(1)))]
    pending.append((folder, arguments, directory, files))
pending.sort(key=lambda unit: -len(unit[3]))
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    running = {}

    def start(folder, arguments, directory, files):
        name = unit_file(folder, files)
        running[pool.submit(tidy, name, arguments, directory)] = (folder, arguments, directory, files, name)

    for unit in pending:
        start(*unit)
    while running:
        done, _ = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
        for future in done:
            folder, arguments, directory, files, name = running.pop(future)
            code, output = future.result()
            errors = re.findall(r"^(/[^:\n]+):\d+:\d+: error: .*\[clang-diagnostic-error\]$", output, re.MULTILINE)
            if errors and len(files) > 1:
                named = [f for f in files if f in set(errors)]
                if not named or len(named) == len(files):
                    half = len(files) // 2
                    parts = [files[:half], files[half:]]
                else:
                    parts = [[f for f in files if f not in named], named]
                print("tidy: %s: %d sources clash as one unit (%s), checked as %d and %d"
                      % (os.path.relpath(folder, build), len(files), ", ".join(os.path.basename(f) for f in named) or "in headers",
                         len(parts[0]), len(parts[1])), flush=True)
                for part in parts:
                    start(folder, arguments, directory, part)
                continue
            print("clang-tidy-16 %s (%d sources of %s)" % (os.path.basename(name), len(files), os.path.relpath(folder, build)))
            print(output, end="", flush=True)
            status = status or code
sys.exit(1 if status else 0)
