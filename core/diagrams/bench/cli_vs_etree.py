#!/usr/bin/env python3
# Whole-process cost of reading and writing a large draw.io document, in interleaved
# pairs so the machine's load falls on both sides alike:
#   python3 core/diagrams/bench/cli_vs_etree.py VANDREL_CLI [--shapes N] [--pairs P]
#       [--before OLD_VANDREL_CLI]
# It makes a scene of N labelled shapes in groups of four with an arrow between
# neighbours (a site plan's mix), writes it as draw.io with `drawio-export` once, then per
# pair runs
#   - `import-diagram` on that file against Python's xml.etree parse of the same file
#     (CPU time, user + system, of each whole process: the reference for the reader);
#   - `drawio-export` of the scene (its peak against the scene's size);
#   - with --before, the same two commands of another build, taken in turn with these.
# Peak is each process's maximum resident size. A child's figure also counts what it held
# before it started the program (the kernel keeps the larger), so the scene is made in a
# process of its own and this one stays small. Printed per figure: the median and the
# lowest-highest of the P pair ratios, and the medians of the raw figures.
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def scene(shapes):
    elements = []
    for i in range(shapes):
        x, y = (i % 100) * 150.0, (i // 100) * 120.0
        groups = [f"g{i // 4}"]
        elements.append({
            "id": f"r{i}", "type": "ellipse" if i % 3 == 0 else "rectangle", "x": x, "y": y,
            "width": 100.25, "height": 60, "roughness": 1, "strokeColor": "#1e1e1e",
            "backgroundColor": "#a5d8ff", "strokeWidth": 2, "strokeStyle": "solid",
            "opacity": 100, "angle": 0, "groupIds": groups})
        elements.append({
            "id": f"t{i}", "type": "text", "containerId": f"r{i}", "text": f"Stand {i}",
            "originalText": f"Stand {i}\nfood & drink", "fontSize": 20, "fontFamily": 5,
            "strokeColor": "#1e1e1e", "textAlign": "center", "verticalAlign": "middle",
            "groupIds": groups})
        if i > 0:
            elements.append({
                "id": f"a{i}", "type": "arrow", "x": x, "y": y + 30,
                "points": [[0, 0], [-50, 10], [-100, 0]], "roughness": 0,
                "endArrowhead": "triangle", "startBinding": {"elementId": f"r{i}"},
                "endBinding": {"elementId": f"r{i - 1}"}})
    return {"type": "excalidraw", "version": 2, "elements": elements, "files": {}}


def run(argv):
    """CPU seconds (user + system) and peak resident MiB of one whole process."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        sys.exit(f"failed ({status}): {' '.join(argv)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def summary(name, ratios, unit=""):
    med = statistics.median(ratios)
    print(f"{name:44s} {med:6.2f}{unit} ({min(ratios):.2f}-{max(ratios):.2f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--shapes", type=int, default=60000)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--before")
    parser.add_argument("--make-scene", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.make_scene:
        with open(args.make_scene, "w") as f:
            json.dump(scene(args.shapes), f)
        return
    etree = [sys.executable, "-c",
             "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])"]
    with tempfile.TemporaryDirectory() as tmp:
        scene_path = os.path.join(tmp, "plan.excalidraw")
        drawio_path = os.path.join(tmp, "plan.drawio")
        subprocess.run([sys.executable, __file__, args.cli, "--shapes", str(args.shapes),
                        "--make-scene", scene_path], check=True)
        with open(drawio_path, "wb") as out:
            subprocess.run([args.cli, "drawio-export", scene_path], stdout=out, check=True,
                           stderr=subprocess.DEVNULL)
        scene_mib = os.path.getsize(scene_path) / 2**20
        drawio_mib = os.path.getsize(drawio_path) / 2**20
        print(f"scene {scene_mib:.1f} MiB, draw.io file {drawio_mib:.1f} MiB, "
              f"load {os.getloadavg()[0]:.1f}, this process "
              f"{resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.1f} MiB")

        rows = {k: [] for k in ("imp", "ref", "exp", "old_imp", "old_exp")}
        for _ in range(args.pairs):
            rows["imp"].append(run([args.cli, "import-diagram", drawio_path]))
            rows["ref"].append(run(etree + [drawio_path]))
            rows["exp"].append(run([args.cli, "drawio-export", scene_path]))
            if args.before:
                rows["old_imp"].append(run([args.before, "import-diagram", drawio_path]))
                rows["old_exp"].append(run([args.before, "drawio-export", scene_path]))

        def med(key, i):
            return statistics.median(r[i] for r in rows[key])

        print(f"import-diagram {med('imp', 0):.3f} s {med('imp', 1):.1f} MiB; "
              f"etree {med('ref', 0):.3f} s {med('ref', 1):.1f} MiB; "
              f"drawio-export {med('exp', 0):.3f} s {med('exp', 1):.1f} MiB")
        summary("import-diagram CPU / etree parse CPU",
                [a[0] / b[0] for a, b in zip(rows["imp"], rows["ref"])], "x")
        summary("import-diagram peak / draw.io file", [a[1] / drawio_mib for a in rows["imp"]], "x")
        summary("drawio-export peak / scene", [a[1] / scene_mib for a in rows["exp"]], "x")
        if args.before:
            print(f"before: import-diagram {med('old_imp', 0):.3f} s {med('old_imp', 1):.1f} MiB; "
                  f"drawio-export {med('old_exp', 0):.3f} s {med('old_exp', 1):.1f} MiB")
            summary("before: drawio-export peak / scene",
                    [a[1] / scene_mib for a in rows["old_exp"]], "x")
            for key, name in (("imp", "import-diagram"), ("exp", "drawio-export")):
                old = rows["old_" + key]
                summary(f"{name} CPU now / before", [a[0] / b[0] for a, b in zip(rows[key], old)],
                        "x")
                summary(f"{name} peak now / before", [a[1] / b[1] for a, b in zip(rows[key], old)],
                        "x")


if __name__ == "__main__":
    main()
