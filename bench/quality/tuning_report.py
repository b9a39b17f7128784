#!/usr/bin/env python3
"""The tables of tuning.sh from its raw results.

usage: tuning_report.py RESULTS          the report of one run
       tuning_report.py OLD NEW          ours in NEW minus ours in OLD, per set, layout and rate

A line of RESULTS: set name channels kbps encoder decoder errors lag bandwidth snr rdf nmr1
short1 nmr2, then per channel nmr1 nmr2 bandwidth. nmr1 is the FFT model's Total NMR, short1 the
same in 5 ms frames, nmr2 the gammatone model's (dB, lower is better).
"""
import math
import statistics
import sys
from collections import defaultdict

NAMES51 = ["L", "R", "C", "LFE", "Ls", "Rs"]
ORDER51 = [2, 0, 1, 4, 5, 3]  # the centre first, the LFE last
MODELS = [("FFT", "nmr1"), ("gammatone", "nmr2")]


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            p = line.split()
            if len(p) < 8:
                continue
            row = {"set": p[0], "name": p[1], "channels": int(p[2]), "kbps": int(p[3]), "encoder": p[4],
                   "decoder": p[5], "errors": int(p[6]), "failed": p[7] == "failed"}
            if not row["failed"]:
                v = [float(x) for x in p[7:]]
                row.update(lag=int(v[0]), bw=v[1], snr=v[2], rdf=v[3], nmr1=v[4], short1=v[5], nmr2=v[6])
                row["per_channel"] = [(v[7 + 3 * c], v[8 + 3 * c], v[9 + 3 * c]) for c in range(row["channels"])]
            rows.append(row)
    return rows


def layout(channels):
    return "5.1" if channels == 6 else "stereo"


def index(rows, decoder="ffmpeg"):
    """(set, layout) -> kbps -> name -> encoder -> row, for the ffmpeg decodes that worked."""
    table = defaultdict(lambda: defaultdict(lambda: defaultdict(dict)))
    for r in rows:
        if r["decoder"] == decoder and not r["failed"]:
            table[(r["set"], layout(r["channels"]))][r["kbps"]][r["name"]][r["encoder"]] = r
    return table


def summary(values):
    """mean, median and the worst (largest) value with its material."""
    names = [n for n, _ in values]
    v = [x for _, x in values]
    worst = max(range(len(v)), key=lambda i: v[i])
    return statistics.fmean(v), statistics.median(v), v[worst], names[worst]


def detail(table):
    print("Per material: NMR in dB by the FFT model and the gammatone model, ours, ffmpeg and ours - ffmpeg")
    print("(lower is better; below 0 ours is better); decoded bandwidth in kHz.")
    for (set_name, lay), rates in sorted(table.items()):
        print(f"\n== {set_name} {lay}")
        print(f"{'material':16} {'kbps':>4} | {'FFT us':>7} {'ff':>7} {'diff':>6} | {'gt us':>7} {'ff':>7} {'diff':>6} |"
              f" {'5ms us':>7} {'ff':>7} | {'bw us':>5} {'ff':>5}")
        names = sorted({n for r in rates.values() for n in r})
        for name in names:
            for kbps in sorted(rates):
                e = rates[kbps].get(name, {})
                o, f = e.get("ours"), e.get("ffmpeg")
                if not o:
                    continue
                line = f"{name:16} {kbps:4} | {o['nmr1']:7.2f} "
                line += f"{f['nmr1']:7.2f} {o['nmr1'] - f['nmr1']:+6.2f} | " if f else f"{'':7} {'':6} | "
                line += f"{o['nmr2']:7.2f} "
                line += f"{f['nmr2']:7.2f} {o['nmr2'] - f['nmr2']:+6.2f} | " if f else f"{'':7} {'':6} | "
                line += f"{o['short1']:7.2f} " + (f"{f['short1']:7.2f} | " if f else f"{'':7} | ")
                line += f"{o['bw']:5.1f} " + (f"{f['bw']:5.1f}" if f else "")
                note = [] if o["lag"] == 256 and (not f or f["lag"] == 256) else ["delay off"]
                if o["errors"] or (f and f["errors"]):
                    note.append("decoder complained")
                print(line + ("  (" + ", ".join(note) + ")" if note else ""))


def pairs(rates, kbps):
    return [(n, e["ours"], e["ffmpeg"]) for n, e in sorted(rates[kbps].items()) if "ours" in e and "ffmpeg" in e]


def overview(table):
    print("\nPer set, layout and rate, over the materials: ours - ffmpeg in dB, mean, median and the worst")
    print("material, by each model; then the mean NMR of ours and of ffmpeg.")
    print("[goals: worst <= +0.5 at stereo 128-256 and 5.1 256-448; mean and median <= -1 at stereo 160-256 and")
    print(" 5.1 320-448]")
    for (set_name, lay), rates in sorted(table.items()):
        print(f"\n== {set_name} {lay}")
        print(f"{'kbps':>4} {'n':>2} | " + " | ".join(f"{m + ' mean':>15} {'median':>6} {'worst':>6} {'(material)':16} {'us':>6} {'ff':>6}"
                                                     for m, _ in MODELS))
        for kbps in sorted(rates):
            p = pairs(rates, kbps)
            if not p:
                continue
            parts = []
            for _, key in MODELS:
                mean, median, worst, who = summary([(n, o[key] - f[key]) for n, o, f in p])
                parts.append(f"{mean:+15.2f} {median:+6.2f} {worst:+6.2f} {'(' + who + ')':16} "
                             f"{statistics.fmean(o[key] for _, o, _ in p):6.2f} {statistics.fmean(f[key] for _, _, f in p):6.2f}")
            print(f"{kbps:4} {len(p):2} | " + " | ".join(parts))


def channels51(table):
    print("\n5.1 channel by channel: mean over the 5.1 materials of ours - ffmpeg (dB), by each model; the centre")
    print("also as ours / ffmpeg. [goal: the centre never worse than ffmpeg's]")
    for (set_name, lay), rates in sorted(table.items()):
        if lay != "5.1":
            continue
        print(f"\n== {set_name} 5.1")
        head = " ".join(f"{NAMES51[c]:>6}" for c in ORDER51)
        print(f"{'kbps':>4} | FFT: {head} {'C us/ff':>13} | gammatone: {head} {'C us/ff':>13}")
        for kbps in sorted(rates):
            p = pairs(rates, kbps)
            if not p:
                continue
            parts = []
            for m in (0, 1):
                diffs = [statistics.fmean(o["per_channel"][c][m] - f["per_channel"][c][m] for _, o, f in p) for c in ORDER51]
                cu = statistics.fmean(o["per_channel"][2][m] for _, o, _ in p)
                cf = statistics.fmean(f["per_channel"][2][m] for _, _, f in p)
                parts.append(" ".join(f"{d:+6.2f}" for d in diffs) + f" {cu:6.2f}/{cf:6.2f}")
            print(f"{kbps:4} | FFT: {parts[0]} | gammatone: {parts[1]}")
        worst = []
        for kbps in sorted(rates):
            for n, o, f in pairs(rates, kbps):
                worst.append((o["per_channel"][2][0] - f["per_channel"][2][0], o["per_channel"][2][1] - f["per_channel"][2][1], kbps, n))
        if worst:
            w = max(worst)
            print(f"worst centre: {w[3]} at {w[2]}: FFT {w[0]:+.2f}, gammatone {w[1]:+.2f} dB")


def equal_rate(table):
    print("\nThe rate at which ours equals ffmpeg (mean NMR over the materials that have every rate), by")
    print("linear interpolation between our rates. [goal beyond: stereo <= 160 for ffmpeg's 192, 5.1 <= 384 for its 448]")
    for (set_name, lay), rates in sorted(table.items()):
        ref_rate = 448 if lay == "5.1" else 192
        if ref_rate not in rates:
            continue
        names = [n for n, e in rates[ref_rate].items() if "ffmpeg" in e]
        ours_rates = sorted(k for k in rates if all("ours" in rates[k].get(n, {}) for n in names))
        parts = []
        for label, key in MODELS:
            ref = statistics.fmean(rates[ref_rate][n]["ffmpeg"][key] for n in names)
            curve = [(k, statistics.fmean(rates[k][n]["ours"][key] for n in names)) for k in ours_rates]
            found = None
            if curve and curve[0][1] <= ref:
                found = f"<= {curve[0][0]}"
            for (k1, v1), (k2, v2) in zip(curve, curve[1:]):
                if found is None and v1 > ref >= v2:
                    found = f"{k1 + (k2 - k1) * (v1 - ref) / (v1 - v2):.0f}"
            parts.append(f"{label} {found or '> ' + str(curve[-1][0])} (ffmpeg {ref:.2f} dB)")
        print(f"  {set_name} {lay}: ffmpeg at {ref_rate} is matched by ours at " + "; ".join(parts))


def bandwidth(table):
    print("\nDecoded bandwidth in kHz (the highest 187 Hz group where the decode keeps a tenth of the input's power),")
    print("median and range over the materials: ours | ffmpeg")
    for (set_name, lay), rates in sorted(table.items()):
        line = []
        for kbps in sorted(rates):
            o = [e["ours"]["bw"] for e in rates[kbps].values() if "ours" in e]
            f = [e["ffmpeg"]["bw"] for e in rates[kbps].values() if "ffmpeg" in e]
            text = f"{kbps}: {statistics.median(o):.1f} ({min(o):.1f}-{max(o):.1f})"
            if f:
                text += f" | {statistics.median(f):.1f} ({min(f):.1f}-{max(f):.1f})"
            line.append(text)
        print(f"  {set_name} {lay}: " + "; ".join(line))


def monotonic(table):
    print("\nWhere a higher rate reads worse (NMR rising by more than 0.1 dB from one rate to the next):")
    found = 0
    for (set_name, lay), rates in sorted(table.items()):
        names = sorted({n for r in rates.values() for n in r})
        for encoder in ("ours", "ffmpeg"):
            for name in names:
                curve = [(k, rates[k][name][encoder]) for k in sorted(rates) if encoder in rates[k].get(name, {})]
                for (k1, r1), (k2, r2) in zip(curve, curve[1:]):
                    rises = [f"{label} {r2[key] - r1[key]:+.2f}" for label, key in MODELS if r2[key] > r1[key] + 0.1]
                    if rises:
                        found += 1
                        print(f"  {set_name} {name} {encoder} {k1} -> {k2}: " + ", ".join(rises))
    if not found:
        print("  none")


def correlation(x, y):
    mx, my = statistics.fmean(x), statistics.fmean(y)
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x)
    syy = sum((b - my) ** 2 for b in y)
    return sxy / math.sqrt(sxx * syy) if sxx > 0 and syy > 0 else float("nan")


def agreement(table):
    print("\nThe two models' agreement on ours - ffmpeg over material x rate: correlation, share of pairs where")
    print("they agree on the sign (differences within 0.25 dB count as agreeing), and the mean of each:")
    everything = ([], [])
    for (set_name, lay), rates in sorted(table.items()):
        d1, d2 = [], []
        for kbps in rates:
            for _, o, f in pairs(rates, kbps):
                d1.append(o["nmr1"] - f["nmr1"])
                d2.append(o["nmr2"] - f["nmr2"])
        if len(d1) < 3:
            continue
        everything[0].extend(d1)
        everything[1].extend(d2)
        same = sum(1 for a, b in zip(d1, d2) if a * b > 0 or (abs(a) < 0.25 and abs(b) < 0.25) or abs(a - b) < 0.25)
        print(f"  {set_name} {lay}: r = {correlation(d1, d2):.2f} over {len(d1)} pairs, sign {100 * same / len(d1):.0f}%,"
              f" FFT {statistics.fmean(d1):+.2f}, gammatone {statistics.fmean(d2):+.2f}")
    if len(everything[0]) >= 3:
        print(f"  all: r = {correlation(*everything):.2f} over {len(everything[0])} pairs")


def decoders(rows):
    ff = {(r["set"], r["name"], r["kbps"], r["encoder"]): r for r in rows if r["decoder"] == "ffmpeg" and not r["failed"]}
    gst = [r for r in rows if r["decoder"] == "a52dec"]
    complaints = [r for r in rows if r["errors"] or r["failed"]]
    print(f"\nDecoders: {len(complaints)} of {len(rows)} decodes complained or failed"
          + "".join(f"\n  {r['set']} {r['name']} {r['kbps']} {r['encoder']} by {r['decoder']}" for r in complaints[:20]))
    diffs = [r["nmr1"] - ff[k]["nmr1"] for r in gst if not r["failed"]
             for k in [(r["set"], r["name"], r["kbps"], r["encoder"])] if k in ff]
    if diffs:
        print(f"  our streams decoded by a52dec against ffmpeg's decode, FFT NMR: mean {statistics.fmean(diffs):+.2f},"
              f" largest {max(diffs, key=abs):+.2f} dB over {len(diffs)} streams")


def compare_runs(old, new):
    a, b = index(old), index(new)
    print("ours in NEW - ours in OLD (dB): mean, median and the worst material, by each model")
    for key in sorted(set(a) & set(b)):
        for kbps in sorted(set(a[key]) & set(b[key])):
            p = [(n, b[key][kbps][n]["ours"], a[key][kbps][n]["ours"]) for n in sorted(b[key][kbps])
                 if "ours" in b[key][kbps][n] and "ours" in a[key][kbps].get(n, {})]
            if not p:
                continue
            parts = []
            for label, m in MODELS:
                mean, median, worst, who = summary([(n, x[m] - y[m]) for n, x, y in p])
                parts.append(f"{label} {mean:+6.2f} {median:+6.2f} {worst:+6.2f} ({who})")
            print(f"  {key[0]} {key[1]} {kbps:4}: " + " | ".join(parts))


def main():
    if len(sys.argv) == 3:
        compare_runs(read(sys.argv[1]), read(sys.argv[2]))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rows = read(sys.argv[1])
    table = index(rows)
    detail(table)
    overview(table)
    channels51(table)
    equal_rate(table)
    bandwidth(table)
    monotonic(table)
    agreement(table)
    decoders(rows)


if __name__ == "__main__":
    main()
