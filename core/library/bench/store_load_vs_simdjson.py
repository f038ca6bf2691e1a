#!/usr/bin/env python3
# Whole-process cost of loading a large store, in interleaved pairs so the machine's load
# falls on both sides alike:
#   python3 core/library/bench/store_load_vs_simdjson.py VANDREL_CLI SIMDJSON_PARSE
#       [--pairs P] [--projects N] [--before OLD_VANDREL_CLI]
# SIMDJSON_PARSE is build/core/bench_simdjson_parse (built with the benchmarks where
# simdjson is installed). The store is the start-up benchmark's (tests/bench/large-store.mjs:
# N projects of 100 checklists of 20 steps in four sections, a run each, 20 docs; 83.6 MB
# for N = 100). Per pair it runs `vandrel-cli store-load DATA_FOLDER > /dev/null` and the
# bare simdjson DOM parse of the same file (and, with --before, the other build's
# store-load), and reports CPU time (user + system) and peak resident size of each whole
# process. A child's peak also counts what its parent held before the exec (the kernel
# keeps the larger), so the store is made by node and this process stays small. Printed
# per figure: the median and the lowest-highest of the P pair ratios, and the medians of
# the raw figures.
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAKER = os.path.join(HERE, "..", "..", "..", "tests", "bench", "large-store.mjs")


def run(argv):
    """CPU seconds (user + system) and peak resident MiB of one whole process."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
    if status != 0:
        sys.exit(f"failed ({status}): {' '.join(argv)}\n{err}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def summary(name, ratios):
    print(f"{name:40s} {statistics.median(ratios):6.2f}x ({min(ratios):.2f}-{max(ratios):.2f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("simdjson_parse")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--projects", type=int, default=100)
    parser.add_argument("--before")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        store = os.path.join(folder, "vandrel.json")
        shape = ("{projects:%d,checklists:100,steps:20,sections:4,docs:20,docBytes:8000,runs:true}"
                 % args.projects)
        script = ("import(process.argv[1]).then(m => require('fs').writeFileSync(process.argv[2], "
                  f"m.largeStore({shape})))")
        subprocess.run(["node", "-e", script, os.path.abspath(MAKER), store], check=True)
        mib = os.path.getsize(store) / 2**20
        print(f"store {mib:.1f} MiB, load {os.getloadavg()[0]:.1f}, this process "
              f"{resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.1f} MiB")

        rows = {"load": [], "ref": [], "old": []}
        for _ in range(args.pairs):
            rows["load"].append(run([args.cli, "store-load", folder]))
            rows["ref"].append(run([args.simdjson_parse, store]))
            if args.before:
                rows["old"].append(run([args.before, "store-load", folder]))

        def med(key, i):
            return statistics.median(r[i] for r in rows[key])

        print(f"store-load {med('load', 0):.3f} s {med('load', 1):.1f} MiB; "
              f"simdjson {med('ref', 0):.3f} s {med('ref', 1):.1f} MiB; "
              f"load after {os.getloadavg()[0]:.1f}")
        summary("store-load CPU / simdjson CPU", [a[0] / b[0] for a, b in zip(rows["load"], rows["ref"])])
        summary("store-load peak / store file", [a[1] / mib for a in rows["load"]])
        summary("simdjson peak / store file", [a[1] / mib for a in rows["ref"]])
        if args.before:
            print(f"before: store-load {med('old', 0):.3f} s {med('old', 1):.1f} MiB")
            summary("before CPU / simdjson CPU", [a[0] / b[0] for a, b in zip(rows["old"], rows["ref"])])
            summary("before peak / store file", [a[1] / mib for a in rows["old"]])
            summary("store-load CPU now / before", [a[0] / b[0] for a, b in zip(rows["load"], rows["old"])])


if __name__ == "__main__":
    main()
