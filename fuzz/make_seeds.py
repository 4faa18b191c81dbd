#!/usr/bin/env python3
"""Writes the seed corpora of the fuzzers (fuzz/corpus/<fuzzer>/).

The seeds are crafted to reach deep paths at once: whole multi-page jobs of
every ink set, the alternate order, refusals, failing allocations, lines that
overflow a band; valid and broken command streams; the boundary cases of the
row code. Run it from anywhere after changing an input format; regression
inputs found by fuzzing live beside the seeds under names of their own and
are left alone.
"""
import os
import random
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "golden")


def write(fuzzer, name, data):
    directory = os.path.join(ROOT, fuzzer)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "seed_" + name), "wb") as f:
        f.write(bytes(data))


# --- api_fuzzer: the input format of api_fuzzer.cpp -------------------------

OPEN, CLOSE, INIT, INIT_TWO, INIT_PART, PRODUCE, PRODUCE_TWO, COMPLETE, FLUSH, FORM_FEED, ARM, DISARM, \
    PAGE_END, LINE = range(14)
QUALITIES = [0, 5, 10, 15]
MEDIA = [0, 7, 8, 27, 18, 15, 22, 24, 16, 28, 42, 31, 32, 36, 51, 50, 53, 54, 56]
RESOLUTIONS = {300: 0, 600: 1, 360: 2}


def u16(value):
    return list(struct.pack("<H", value & 0xFFFF))


def i32(value):
    return list(struct.pack("<i", value))


def op(call, slot=0, variant=0):
    return [call | slot << 4 | variant << 5]


def params(quality=10, media=0, single=0, kplane=0, level=0, alt=0, resolution=300, width=64):
    out = [0x5A, QUALITIES.index(quality), MEDIA.index(media)]
    out.append(single | kplane << 2 | level << 4 | (3 << 6 if alt else 0))
    if alt:
        out.append(1)
    out.append(RESOLUTIONS[resolution])
    if width < 128:
        out.append(width)
    else:
        out += [192] + u16(width)
    return out


def job(slot=0, size_ok=True, **fields):
    return op(OPEN, slot) + op(INIT_TWO, slot) + params(**fields) + [0 if size_ok else 255] + \
        ([] if size_ok else u16(373))


def page(slot=0, **fields):
    return op(INIT_PART, slot) + params(**fields)


def plane(kind="ink", width=None, first=0, trailing=0, fill=None):
    """One plane: kind ink/null; width None = the page's; fill a list of bytes
    repeated over the plane, or ("run", byte) / ("sparse", [(at, byte)]) /
    ("noise", seed) / ("zero",)."""
    if kind == "null":
        mode = 0
    else:
        mode = 1
    out = []
    if width is None:
        out.append(mode)
    elif width < 256:
        out += [mode | 1 << 3, width]
    else:
        out += [mode | 3 << 3] + u16(width)
    out += [0] if first == 0 else [255] + u16(first)
    out += [0] if trailing == 0 else [255] + u16(trailing)
    if kind == "null":
        return out
    if fill is None:
        fill = [0x41]
    if isinstance(fill, list):
        out += [0, len(fill[:64]) - 1] + fill[:64]
    elif fill[0] == "run":
        out += [2, fill[1]]
    elif fill[0] == "sparse":
        out += [3, len(fill[1])]
        for at, value in fill[1]:
            out += u16(at) + [value]
    elif fill[0] == "noise":
        out += [5] + i32(fill[1])
    elif fill[0] == "zero":
        out += [4]
    return out


def line(step=1, planes=(), slot=0, complete=True, jump=None):
    """A line `step` after the page's last one (1 = the next), or `jump` lines on."""
    out = op(LINE if complete else PRODUCE_TWO, slot)
    if jump is None and step > 16:
        jump = step
    if jump is not None:
        out += [176] + u16(jump - 1)
    else:
        out += [step - 1]
    out.append(0)
    for p in planes:
        out += p
    return out


def page_end(slot=0):
    return op(PAGE_END, slot)


def colour(count, fill):
    return [plane(fill=fill) for _ in range(count)]


def api_seeds():
    seeds = {}
    # Ink sets 5, 4 and 1 in one job: bands with K only, K and k, colour, gaps.
    s = job(quality=10, media=7, width=80)
    s += page(quality=10, media=7, width=80)
    s += line(1, [plane(fill=[0x11, 0x22]), plane("null"), plane("null"), plane("null"), plane("null")])
    s += line(2, [plane("null")] * 3 + [plane(fill=[0x81]), plane("null")])
    s += op(PRODUCE) + op(COMPLETE)
    s += line(7, [plane("null")] * 3 + [plane(fill=("run", 0xF0)), plane(fill=[0x55])])
    s += line(1, [plane("null")] * 3 + [plane(fill=[0xFF]), plane("null")])
    s += line(1, [plane(fill=[0x12, 0x60, 0x24], first=3), plane(fill=[3, 2, 1]), plane(fill=[0x80]),
                  plane("null"), plane(fill=[0x2A])])
    s += line(40, [plane("null")] * 5)
    s += line(9, colour(5, ("noise", 7)))
    s += page_end()
    s += page(quality=10, media=7, kplane=1, resolution=600, width=80)
    s += line(1, [plane("null")] * 3 + [plane(fill=[0x66])])
    s += line(17, colour(4, [0x11]))
    s += line(3, colour(4, ("sparse", [(3, 0x40), (9, 0x01)])))
    s += page_end()
    s += page(quality=10, media=7, single=1, resolution=360, width=80)
    s += line(1, [plane(fill=[0xF0, 0x0F])])
    s += line(1, [plane(fill=("zero",))])
    s += line(5, [plane(fill=[0x01])])
    s += page_end()
    s += op(CLOSE)
    seeds["inkset5_4_1_job"] = s

    # Ink set 3 at 4, 4, 2, 1 bits, one line a band, skips; then three-level planes.
    s = job(quality=5, media=0, resolution=360, width=100)
    s += page(quality=5, media=0, resolution=360, width=100)
    for n in range(6):
        s += line(1 + n % 3, colour(4, ("noise", n + 1)))
    s += line(1, [plane("null")] * 4)
    s += line(300, [plane(fill=[0x0F], first=1, trailing=3)] + [plane("null")] * 3)
    s += page_end()
    s += page(quality=5, media=0, level=1, resolution=300, width=100)
    for n in range(10):
        s += line(1, [plane(fill=[0x60, 0x24, 0xC0]), plane(fill=("run", 0x55)), plane(fill=[0x80]),
                      plane(fill=[0x01])])
    # Pixels before the range share blocks of five bytes with the first ink.
    for first in (23, 41, 4):
        s += line(1, [plane(fill=("noise", first), first=first), plane(fill=("noise", 2 * first), first=first + 1),
                      plane(fill=[0x81], first=first), plane("null")])
    s += page_end()
    s += op(CLOSE)
    seeds["inkset3_job"] = s

    # Eight planes from four, two pages, wide lines and values outside the maps.
    s = job(quality=0, media=51, width=200)
    for resolution in (300, 600):
        s += page(quality=0, media=51, resolution=resolution, width=200)
        s += line(1, [plane(fill=[0x12, 0x70]), plane(fill=[0xFF, 0x23], first=3, width=10),
                      plane(fill=[0x11], trailing=2), plane(fill=[0x12, 0x34, 0x56, 0x78, 0x9A])])
        for n in range(20):
            s += line(1 + n % 5, [plane(fill=("noise", 100 + n)) for _ in range(4)])
        s += line(1, [plane("null"), plane(fill=("zero",)), plane("null"), plane(fill=[0x44])])
        s += page_end()
    s += op(CLOSE)
    seeds["inkset7_job"] = s

    # Pages without planes between pages of one plane.
    s = job(quality=15, media=0, single=1, width=30)
    s += page(quality=15, media=0, single=1, width=30)
    s += line(1, [plane(fill=[0xAA])])
    s += page_end()
    s += page(quality=15, media=0, width=30)
    s += line(1, colour(4, [0x01]))
    s += page_end()
    s += page(quality=15, media=0, single=1, width=30)
    s += line(3, [plane(fill=[0x01])])
    s += page_end()
    s += op(CLOSE)
    seeds["inkset1_3_job"] = s
    # The same in the alternate order, and a page of the normal order that
    # carries the alternate flag.
    s = op(OPEN) + op(INIT_TWO) + params(quality=10, media=0, alt=1) + [0]
    s += page(quality=10) + line(1, []) + op(FORM_FEED) + i32(8) + op(PRODUCE)
    s += op(FLUSH) + op(FORM_FEED) + i32(16) + op(COMPLETE) + page() + page_end() + op(CLOSE)
    s += job(slot=1, quality=10, media=0) + page(slot=1, alt=1, resolution=600)
    s += line(1, colour(4, [0x22]), slot=1) + line(20, colour(4, [0x33]), slot=1) + page_end(slot=1)
    seeds["alternate_order"] = s

    # Two contexts at once, interleaved.
    s = job(0, quality=10, media=7) + job(1, quality=0, media=51)
    s += page(0, quality=10, media=7) + page(1, quality=0, media=51)
    for n in range(12):
        s += line(1, colour(5, ("noise", n)), slot=0)
        s += line(2, colour(4, ("noise", 50 + n)), slot=1)
    s += page_end(1) + page_end(0) + op(CLOSE, 1) + op(CLOSE, 0)
    seeds["two_contexts"] = s

    # Failing allocations: at open, at page set-up, at the command chunks of a
    # band emission and of a page end, each followed by the retry.
    # A call whose allocation failed is made again, as a driver retries it;
    # when the first attempt succeeded, the repeat is refused or adds a line.
    for n in (1, 3, 6, 12, 21, 22, 24, 27):
        s = op(ARM) + [n - 1] + op(OPEN) + job(quality=10, media=7)
        s += page(quality=10, media=7) + page(quality=10, media=7)
        for k in range(4):
            # Bands apart, K only and then colour: a skip and a plane list.
            s += line(30, [plane("null")] * 3 + [plane(fill=[0x20 + k]), plane("null")]) * 2
            s += line(30, colour(5, [0x20 + k])) * 2
        s += page_end() + page_end() + op(CLOSE)
        seeds["failing_allocation_%d" % n] = s

    # Refusals: calls out of order, null pointers, a wrong record size, lines
    # out of order and with negative fields, too wide for eight planes.
    s = op(COMPLETE) + op(OPEN, 0, 7) + op(INIT) + job(size_ok=False, quality=10) + op(INIT_TWO) + params() + [0]
    s += op(INIT_TWO) + params() + [0] + op(FLUSH) + op(PRODUCE_TWO) + [0, 0] + op(FORM_FEED) + i32(0)
    s += page() + op(INIT_PART, 0, 5) + params() + op(PRODUCE) + op(PRODUCE) + op(COMPLETE) + op(COMPLETE)
    s += line(5, colour(4, [0x41]))
    s += op(LINE) + [224] + [0] + [p for q in colour(4, [0x41]) for p in q]  # the same number again
    s += op(LINE) + [208] + i32(-3) + [0] + [p for q in colour(4, [0x41]) for p in q]
    s += line(1, [plane(first=-1 & 0xFFFF)] + [plane("null")] * 3)
    s += op(PRODUCE_TWO, 0, 5) + [0, 0] + [p for q in colour(4, [0x41]) for p in q] + [1]
    s += op(PRODUCE_TWO, 0, 6) + [0, 0] + [p for q in colour(4, [0x41]) for p in q] + op(FLUSH, 0, 5) + op(CLOSE, 0, 7) + op(CLOSE, 0, 6)
    s += page_end() + op(CLOSE) + op(COMPLETE) + op(CLOSE)
    s += job(1, quality=0, media=51, width=16) + page(1, quality=0, media=51, width=16)
    s += line(1, [plane(width=17, fill=[0x22])] + [plane("null")] * 3, slot=1)
    s += line(1, [plane(width=16, fill=[0x22])] + [plane("null")] * 3, slot=1) + page_end(1)
    seeds["refusals"] = s

    # Lines that would overflow a band, and skips that would overflow a list.
    s = job(quality=5, media=0, resolution=600, width=32767)
    s += page(quality=5, media=0, resolution=600, width=32767)
    for n in range(5):
        s += line(1, [plane(fill=("noise", 9 + n)), plane("null"), plane("null"), plane("null")])
    s += line(1, [plane(width=200, fill=[0x55])] + [plane("null")] * 3)
    s += line(16, [plane(fill=("noise", 99))] + [plane("null")] * 3)
    s += page_end() + op(CLOSE)
    seeds["band_overflow"] = s
    s = job(quality=15, media=0, resolution=360, width=16) + page(quality=15, media=0, resolution=360, width=16)
    s += op(LINE) + [240] + i32(115 * 32767 + 1) + [0] + [p for q in colour(4, [0x41]) for p in q]
    s += line(11, colour(4, [0x41]))
    s += op(LINE) + [240] + i32(126 * 32767) + [0] + [p for q in colour(4, [0x41]) for p in q]
    s += op(LINE) + [240] + i32(100 * 32767) + [0] + [p for q in colour(4, [0x41]) for p in q]
    s += line(1, [plane("null")] * 4) + line(40000, colour(4, [0x08]))
    s += page_end() + op(CLOSE)
    seeds["huge_skips"] = s
    # The most bands a page may pass over before its first ink, then one more.
    s = job(quality=15, media=0, resolution=360, width=16) + page(quality=15, media=0, resolution=360, width=16)
    s += op(LINE) + [240] + i32(115 * 32767) + [0] + [p for q in [plane("null")] * 4 for p in q]
    s += line(1, colour(4, [0x41])) + line(2, colour(4, [0x41]))
    s += page_end() + op(CLOSE)
    seeds["pending_skip_limit"] = s
    return seeds


# --- decoder_fuzzer: command streams ------------------------------------------

def golden(name):
    data = []
    with open(os.path.join(GOLDEN, name + ".hex")) as f:
        for text in f:
            if not text.startswith("#"):
                data += [int(b, 16) for b in text.split()]
    return data


def decoder_seeds():
    seeds = {}
    names = sorted(n[:-4] for n in os.listdir(GOLDEN) if n.endswith(".hex"))
    streams = {name: golden(name) for name in names}
    for name, data in streams.items():
        seeds[name] = data
    seeds["two_pages"] = streams["inkset5_cmykk"] + streams["inkset7_eight_plane"]
    set_up = [0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00]
    seeds["alternate_page_end"] = set_up + [0] + [0x0C]
    k = streams["inkset1_k"]
    seeds["second_set_up_pair"] = k[:12] + k[12:] + set_up + [8] + [0x0C]
    seeds["skip_counts"] = set_up + [8] + [0x1B, 0x28, 0x65, 0x02, 0x00, 0x7F, 0xFF] * 2 + \
        [0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01] + [0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B] + \
        [0x1B, 0x28, 0x46, 0x0C, 0x00, 0x80, 0x80, 0xFE, 0x00, 0xFF, 0x41, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80]
    seeds["truncated_block"] = streams["inkset3_cmyk_deep"][:60]
    seeds["row_without_terminator"] = set_up + [1] + [0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B] + \
        [0x1B, 0x28, 0x46, 0x03, 0x00, 0x00, 0x41, 0x42]
    seeds["long_row"] = set_up + [1] + [0x1B, 0x28, 0x4C, 0x01, 0x00, 0x4B, 0x1B, 0x28, 0x46] + u16(1001) + \
        [0x81, 0x00] * 500 + [0x80]
    return seeds


# --- row_encoder_fuzzer: first byte odd packs the rest, even encodes a line ---

def row_seeds():
    rng = random.Random(5)
    seeds = {}
    seeds["pack_long_run"] = [1] + [0x41] * 300
    seeds["pack_pair_that_does_not_fit"] = [1] + list(range(126)) + [0xEE, 0xEE] + list(range(124)) + [7, 7]
    seeds["pack_single_after_run"] = [1] + [1, 2] + [9] * 129 + [3]
    seeds["pack_alternating"] = [1] + [0x55, 0xAA] * 200
    seeds["pack_noise"] = [1] + [rng.randrange(256) for _ in range(700)]
    seeds["pack_runs_of_two"] = [1] + [b for v in range(200) for b in (v, v)]
    seeds["line_zeros_in_front"] = [0, 0x80 | 0, 67] + u16(12) + [7, 7, 0, 0x80, 0x80, 0]
    seeds["line_one_zero"] = [0, 1] + u16(0) + [0x41]
    seeds["line_blank"] = [0, 0x40 | 3] + u16(5) + [0x41, 0x42]
    seeds["line_noise"] = [0, 0x80, 200] + u16(2000) + [rng.randrange(256) for _ in range(500)]
    return seeds


def main():
    for name, data in api_seeds().items():
        write("api_fuzzer", name, data)
    for name, data in decoder_seeds().items():
        write("decoder_fuzzer", name, data)
    for name, data in row_seeds().items():
        write("row_encoder_fuzzer", name, data)


if __name__ == "__main__":
    main()
