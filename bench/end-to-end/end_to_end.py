#!/usr/bin/env python3
"""End-to-end speed and memory of printing documents: Ghostscript rendering,
`inkband encode` of the rendered pages, Ghostscript piped into inkband, and
Ghostscript's own inkjet devices, all at 600 dpi on the same pages.

    bench/end-to-end/end_to_end.py                 # its own document
    bench/end-to-end/end_to_end.py a.pdf b.pdf     # given documents
    bench/end-to-end/end_to_end.py --runs 5 --inkband build/release/tools/cli/inkband

Without --inkband it builds the tool with the release preset. Each
measurement is the median of --runs runs (times) and their largest peak
resident memory (/usr/bin/time, package `time`). Prints pages per minute,
peak memory and the ratios:
  b/a  inkband encode of the rendered file / Ghostscript rendering it to /dev/null
  c/d  Ghostscript piped into inkband / Ghostscript's cdj970 device
and the peak memory of encode on a synthetic A4 page and one four times taller.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

DPI = 600
ROOT = Path(__file__).resolve().parents[2]

# A4 at 600 dpi, as Ghostscript renders it: 8.27 x 11.69 inches.
A4_WIDTH = 4961
A4_HEIGHT = 7016


def document_postscript(photo_width=900, photo_height=1200):
    """Two text pages, a form page and a photo page that Ghostscript draws
    itself from sampled data (no /Interpolate: every device pixel comes from
    the image as it is)."""
    rng = random.Random(7)
    words = ("band plane row page ink line paper dot head nozzle colour black cyan magenta yellow "
             "light dark tone density halftone printer driver stream pass margin sheet").split()
    out = ["%!PS-Adobe-3.0", "<< /PageSize [595 842] >> setpagedevice"]
    for page in range(2):
        out.append("/Times-Bold findfont 18 scalefont setfont 56 780 moveto (Report page %d) show" % (page + 1))
        out.append("/Times-Roman findfont 10 scalefont setfont")
        y = 750
        while y > 60:
            line = " ".join(rng.choice(words) for _ in range(16))
            out.append("56 %d moveto (%s) show" % (y, line))
            y -= 13
        out.append("0.1 0.2 0.7 setrgbcolor 56 770 483 1.5 rectfill showpage")
    # A form: boxes, rules, gray fills and labels.
    out.append("/Helvetica findfont 9 scalefont setfont")
    for row in range(24):
        y = 770 - row * 30
        out.append("0.92 setgray 56 %d 483 22 rectfill 0 setgray 0.5 setlinewidth 56 %d 483 22 rectstroke" % (y, y))
        out.append("60 %d moveto (Field %d) show 200 %d moveto (%s) show" % (y + 7, row + 1, y + 7,
                                                                            " ".join(rng.choice(words) for _ in range(5))))
        out.append("1 0 0 setrgbcolor 480 %d 8 8 rectstroke 0 setgray" % (y + 7))
    out.append("showpage")
    # The photo: smooth sky, hills and texture, sampled at 8 bits RGB.
    data = bytearray()
    for y in range(photo_height):
        v = y / photo_height
        for x in range(photo_width):
            u = x / photo_width
            hill = 0.55 + 0.1 * ((u * 7.3) % 1.0 - 0.5) * (1 - v)
            noise = rng.random() * 0.08
            if v < hill:
                r, g, b = 0.35 + 0.4 * v + noise, 0.55 + 0.35 * v + noise, 0.95 - 0.1 * v
            else:
                r, g, b = 0.2 + 0.3 * u + noise, 0.45 - 0.2 * (v - hill) + noise, 0.15 + noise
            data += bytes(max(0, min(255, int(c * 255))) for c in (r, g, b))
    out.append("gsave 36 60 translate 523 697 scale")
    out.append("%d %d 8 [%d 0 0 -%d 0 %d] currentfile /ASCIIHexDecode filter false 3 colorimage"
               % (photo_width, photo_height, photo_width, photo_height, photo_height))
    out.append(data.hex() + ">")
    out.append("grestore showpage")
    return "\n".join(out) + "\n"


def run_measured(command, stdin_command=None):
    """Runs `command` (a shell pipeline when stdin_command is given: its
    output feeds `command`). Returns (seconds, peak kB of each process)."""
    with tempfile.TemporaryDirectory() as tmp:
        peaks = [os.path.join(tmp, "peak%d" % i) for i in range(2)]
        timed = lambda cmd, path: "/usr/bin/time -f %%M -o %s %s" % (path, cmd)
        shell = timed(command, peaks[0])
        if stdin_command:
            shell = "set -o pipefail; %s | %s" % (timed(stdin_command, peaks[1]), shell)
        start = time.perf_counter()
        result = subprocess.run(["bash", "-c", shell], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit("failed: %s\n%s" % (shell, result.stderr.decode(errors="replace")))
        kb = [int(Path(p).read_text().split()[-1]) for p in peaks if os.path.exists(p)]
        return seconds, kb


def measure(name, runs, command, stdin_command=None):
    times, peak = [], 0
    for _ in range(runs):
        seconds, kb = run_measured(command, stdin_command)
        times.append(seconds)
        peak = max(peak, max(kb))
    return {"name": name, "seconds": statistics.median(times), "peak_mb": peak / 1024}


def synthetic_page_memory(inkband, height_factor):
    """Peak memory of encode on a CMYK A4 page streamed from standard input."""
    height = A4_HEIGHT * height_factor
    generator = ("python3 -c \"import sys\n"
                 "w, h = %d, %d\n"
                 "sys.stdout.buffer.write(b'P7\\nWIDTH %%d\\nHEIGHT %%d\\nDEPTH 4\\nMAXVAL 255\\nTUPLTYPE CMYK\\nENDHDR\\n' %% (w, h))\n"
                 "rows = [bytes((x * 7 + y * 13 + c * 50) %% 256 for x in range(w) for c in range(4)) for y in range(16)]\n"
                 "[sys.stdout.buffer.write(rows[y %% 16]) for y in range(h)]\"" % (A4_WIDTH, height))
    _, kb = run_measured("%s encode - -o /dev/null --quiet" % inkband, generator)
    return kb[0] / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pdfs", nargs="*", help="documents to print (default: one made here)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--inkband", help="the inkband tool (default: built with the release preset)")
    parser.add_argument("--keep", help="directory to keep the rendered files in")
    args = parser.parse_args()
    for tool in ("gs", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit("%s is needed (packages ghostscript and time)" % tool)

    inkband = args.inkband
    if inkband is None:
        build = ROOT / "build" / "release"
        subprocess.run(["cmake", "--preset", "release", "-B", str(build)], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "inkband_cli", "-j2"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        inkband = str(build / "tools" / "cli" / "inkband")

    work = Path(args.keep or tempfile.mkdtemp(prefix="inkband_e2e_"))
    work.mkdir(parents=True, exist_ok=True)
    pdfs = [Path(p).resolve() for p in args.pdfs]
    if not pdfs:
        ps = work / "document.ps"
        ps.write_text(document_postscript())
        pdf = work / "document.pdf"
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                        "-sOutputFile=%s" % pdf, str(ps)], check=True)
        pdfs = [pdf]

    gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -r%d" % DPI
    rows = []
    for pdf in pdfs:
        pages = int(subprocess.run(["gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-c",
                                    "(%s) (r) file runpdfbegin pdfpagecount = quit" % pdf],
                                   capture_output=True, text=True, check=True).stdout.split()[-1])
        pam = work / (pdf.stem + ".pam")
        results = [
            measure("a  gs pamcmyk32 > /dev/null", args.runs, "%s -sDEVICE=pamcmyk32 -sOutputFile=/dev/null %s" % (gs, pdf)),
            measure("a' gs pamcmyk32 > file", args.runs, "%s -sDEVICE=pamcmyk32 -sOutputFile=%s %s" % (gs, pam, pdf)),
        ]
        for dither in ("ordered", "diffusion"):
            results.append(measure("b  inkband encode file, %s" % dither, args.runs,
                                   "%s encode %s -o /dev/null --quiet --dither %s" % (inkband, pam, dither)))
        for dither in ("ordered", "diffusion"):
            results.append(measure(
                "c  gs cups | inkband encode -, %s" % dither, args.runs,
                "%s encode - -o /dev/null --quiet --dither %s" % (inkband, dither),
                "%s -sDEVICE=cups -dcupsColorSpace=6 -dcupsBitsPerColor=8 -sOutputFile=- %s" % (gs, pdf)))
        for device in ("cdj970", "cdjcolor"):
            results.append(measure("d  gs %s" % device, args.runs, "%s -sDEVICE=%s -sOutputFile=/dev/null %s"
                                   % (gs, device, pdf)))
        rows.append((pdf.name, pages, results))

    for name, pages, results in rows:
        print("%s: %d pages at %d dpi, median of %d runs" % (name, pages, DPI, args.runs))
        print("  %-40s %9s %10s %9s" % ("", "seconds", "pages/min", "peak MB"))
        for r in results:
            print("  %-40s %9.2f %10.1f %9.1f" % (r["name"], r["seconds"], pages * 60 / r["seconds"], r["peak_mb"]))
        a = results[0]["seconds"]
        cdj = next(r for r in results if "cdj970" in r["name"])["seconds"]
        for r in results:
            if r["name"].startswith("b "):
                print("  b/a %-36s %9.2f" % (r["name"].split(", ")[1], r["seconds"] / a))
        for r in results:
            if r["name"].startswith("c "):
                print("  c/d %-36s %9.2f" % (r["name"].split(", ")[1], r["seconds"] / cdj))
    if not args.keep:
        shutil.rmtree(work)
    one = synthetic_page_memory(inkband, 1)
    four = synthetic_page_memory(inkband, 4)
    print("peak memory of encode, CMYK A4 at 600 dpi from standard input: %.1f MB; four times taller: %.1f MB (%+.1f%%)"
          % (one, four, (four / one - 1) * 100))


if __name__ == "__main__":
    main()
