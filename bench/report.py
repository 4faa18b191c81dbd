#!/usr/bin/env python3
"""Prints the benchmark suite's results as Markdown tables: throughputs of the
row encoder and libtiff's PackBits with their ratio per kind, and of whole
pages and memcpy of the same raster bytes with their ratio per kind and ink
set, each ratio against its target.

Usage: bench/report.py RESULTS.json  (from inkband_bench --benchmark_format=json)
Uses the median of repeated runs when the file has aggregates, else the run.
"""
import json
import sys

KINDS = ["text", "photo", "form", "gradient"]
INK_SETS = [1, 3, 5, 7]
PACK_TARGET = 4.0
# Page / Memcpy targets by kind, for ink sets 1, 3 and 5; the eight-plane set
# (7) has targets for the run-heavy kinds only. The form is the mostly blank
# page.
PAGE_TARGETS = {"text": 0.15, "photo": 0.08, "form": 0.5, "gradient": 0.4}
EIGHT_PLANE_TARGETS = {"form": 0.1, "gradient": 0.1}


def load(path):
    with open(path) as f:
        data = json.load(f)
    rates = {}
    medians = {}
    for entry in data.get("benchmarks", []):
        if entry.get("error_occurred"):
            continue
        name = entry.get("run_name", entry["name"])
        rate = entry.get("bytes_per_second")
        if rate is None:
            continue
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[name] = rate
        else:
            rates[name] = rate
    rates.update(medians)
    return data.get("context", {}), rates


def gbps(rate):
    return "—" if rate is None else f"{rate / 1e9:.2f}"


def verdict(ratio, target):
    if ratio is None or target is None:
        return ""
    return "yes" if ratio >= target else "**no**"


def ratio_of(a, b):
    return None if a is None or b is None or b == 0 else a / b


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    context, rates = load(sys.argv[1])
    cpus = context.get("num_cpus", "?")
    mhz = context.get("mhz_per_cpu", "?")
    print(f"{context.get('date', '')}, {cpus} CPUs at {mhz} MHz, "
          f"load {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}; GB/s of raster input, medians")
    print()
    print("| kind | PackBytes | LibtiffPackBits | ratio | target | met |")
    print("|---|---:|---:|---:|---:|:---:|")
    for kind in KINDS:
        ours = rates.get(f"PackBytes/{kind}")
        peer = rates.get(f"LibtiffPackBits/{kind}")
        ratio = ratio_of(ours, peer)
        shown = "—" if ratio is None else f"{ratio:.1f}x"
        print(f"| {kind} | {gbps(ours)} | {gbps(peer)} | {shown} | {PACK_TARGET:.0f}x | "
              f"{verdict(ratio, PACK_TARGET)} |")
    print()
    print("| kind | ink set | Page | Memcpy | Page / Memcpy | target | met |")
    print("|---|---:|---:|---:|---:|---:|:---:|")
    for kind in KINDS:
        for ink_set in INK_SETS:
            page = rates.get(f"Page/{kind}/{ink_set}")
            copy = rates.get(f"Memcpy/{kind}/{ink_set}")
            if page is None and copy is None:
                continue
            ratio = ratio_of(page, copy)
            target = EIGHT_PLANE_TARGETS.get(kind) if ink_set == 7 else PAGE_TARGETS.get(kind)
            shown = "—" if ratio is None else f"{ratio:.3f}"
            print(f"| {kind} | {ink_set} | {gbps(page)} | {gbps(copy)} | {shown} | "
                  f"{'—' if target is None else target} | {verdict(ratio, target)} |")


if __name__ == "__main__":
    main()
