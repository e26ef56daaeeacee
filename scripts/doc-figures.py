#!/usr/bin/env python3
"""Writes the balance figures quoted in the docs from one balance run.

The figures in docs/economy.md and docs/balance.md go stale with every change to the park, so
they live between markers that this script rewrites:

    <!-- figures:NAME -->
    ...generated text...
    <!-- /figures:NAME -->

Usage: doc-figures.py SUMMARY CSV DOC...
  SUMMARY  what `idlepark balance` printed on stdout
  CSV      the balance.csv of the same run
  DOC      markdown files to rewrite in place; a marker this script does not know is an error,
           and so is a file without any marker (a doc that lost its markers would silently
           keep its old figures).
scripts/doc-figures.sh runs the balance and then this script.
"""
import csv
import textwrap
import re
import statistics
import sys
from collections import defaultdict

# The stretches of the economy page's income table, in simulated minutes. They follow the
# park's stages (first rides, stands and helpers, the big rides, the last hosts); the last one
# runs to the end of the balance run.
STRETCH_BOUNDS = [0, 5, 10, 20, 40, 55]

# How many lines of each list the balance page's sample keeps before "...": enough to show the
# shape of each section without repeating the whole table the command prints.
SAMPLE_PAD_LINES = 2
SAMPLE_SEED_LINES = 2
SAMPLE_PLACE_LINES = 3


# [Units: characters] The docs' own line width.
DOC_WIDTH = 95


class FigureError(Exception):
    pass


def parse_summary(text):
    lines = text.splitlines()
    if not lines or not lines[0].startswith("Balance of "):
        raise FigureError("summary: the first line is not \"Balance of ...\"")
    out = {"lines": lines}
    m = re.search(r"^Every pad open: median minute ([\d.]+), spread ([\d.]+) to ([\d.]+) \((\d+) of (\d+) seeds\)",
                  text, re.M)
    if not m:
        raise FigureError("summary: no \"Every pad open\" line (did some seed leave a pad shut?)")
    out["open_median"], out["open_low"], out["open_high"] = (float(v) for v in m.groups()[:3])
    # The pages say every seed opens the whole park: a seed that stalled is a fault to mend,
    # not a figure to print.
    if m.group(4) != m.group(5):
        shut = [line.strip() for line in lines if line.startswith("NOT OPENED")]
        raise FigureError(f"summary: only {m.group(4)} of {m.group(5)} seeds opened every pad ({'; '.join(shut)})")
    m = re.search(r"median over seeds ([\d.]+) min", text)
    if not m:
        raise FigureError("summary: no median of the longest waits")
    out["wait_median"] = float(m.group(1))
    waits = re.findall(r"longest wait ([\d.]+) min from minute ([\d.]+)", text)
    if not waits:
        raise FigureError("summary: no per-seed longest waits")
    out["waits"] = [(float(w), float(start)) for w, start in waits]
    # The price, then what the pad sells (a word or two; older runs said nothing), then the
    # median minute.
    m = re.search(r"^\s+CarouselPad \(\d+\)\s+\$\d+\s+(?:[a-z][a-z ]*?\s+)?([\d.]+)", text, re.M)
    if not m:
        raise FigureError("summary: no line for CarouselPad")
    out["carousel"] = float(m.group(1))
    return out


def parse_csv(path):
    opened = defaultdict(dict)  # pad name -> seed -> minute
    income = defaultdict(dict)  # seed -> minute -> money paid in during the minute before
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            seed = int(row["seed"])
            if row["measure"] == "padOpened" and row["minute"]:
                opened[row["name"]][seed] = float(row["minute"])
            elif row["measure"] == "income":
                income[seed][int(row["minute"])] = int(row["value"])
    if not income:
        raise FigureError(f"{path}: no income rows")
    return opened, income


def median_rate(income, lo, hi):
    """The median over seeds of the money paid in per minute over minutes lo to hi."""
    return statistics.median(sum(m.get(k, 0) for k in range(lo + 1, hi + 1)) / (hi - lo)
                             for m in income.values())


def stretch_table(opened, income):
    """The income table and the full park's income per minute (the last stretch)."""
    last_minute = min(max(minutes) for minutes in income.values())
    bounds = STRETCH_BOUNDS + [last_minute]
    median_open = {name: statistics.median(by_seed.values()) for name, by_seed in opened.items()}
    rows = ["| minutes | income per minute | pads open by the end | what opens in that stretch |",
            "|---|---|---|---|"]
    for lo, hi in zip(bounds, bounds[1:]):
        # Rounded to 5: the seeds spread wider than that.
        rate = round(median_rate(income, lo, hi) / 5) * 5
        open_by_end = sum(1 for t in median_open.values() if t <= hi)
        opening = sorted((t, name) for name, t in median_open.items() if lo < t <= hi or t == lo == 0)
        names = ", ".join(name for _, name in opening) or "nothing left to buy"
        label = f"after {lo}" if hi == last_minute else f"{lo} - {hi}"
        rows.append(f"| {label} | {rate} | {open_by_end} | {names} |")
    return "\n".join(rows), median_rate(income, bounds[-2], bounds[-1])


def balance_run_text(summary, full_park_rate, seeds, minutes):
    waits = [w for w, _ in summary["waits"]]
    first = min(start for _, start in summary["waits"])
    last = max(start + w for w, start in summary["waits"])
    return textwrap.fill(
        f"Measured with `idlepark balance --seeds {seeds} --minutes {minutes}` (the autopilot on a "
        f"new save per seed, release build): the carousel opens at {summary['carousel']:.1f} minutes; "
        f"every pad is open for every seed, by minute {summary['open_low']:.1f} to "
        f"{summary['open_high']:.1f} (median {summary['open_median']:.1f}); the longest wait with "
        f"nothing affordable is {min(waits):.1f} to {max(waits):.1f} minutes (median "
        f"{summary['wait_median']:.1f}), all of them between minutes {int(first)} and "
        f"{int(last) + 1}. Once everything is open the park earns about "
        f"{round(full_park_rate / 10) * 10} a minute with nothing left to buy.", width=DOC_WIDTH)


def sample_summary(summary):
    """The balance page's sample: the command's own output, long lists cut to their first lines."""
    out, kept, in_list = [], 0, None
    limits = {"Minute each pad opened": SAMPLE_PAD_LINES, "Per seed": SAMPLE_SEED_LINES,
              "Income per earning place": SAMPLE_PLACE_LINES}
    for line in summary["lines"]:
        if not line.startswith(" "):
            if in_list is not None and kept > limits[in_list]:
                out.append("  ...")
            in_list = next((k for k in limits if line.startswith(k)), None)
            kept = 0
            out.append(line)
            continue
        kept += 1
        if in_list is None or kept <= limits[in_list]:
            out.append(line)
    return "```\n" + "\n".join(out) + "\n```"


def rewrite(path, figures):
    with open(path) as f:
        text = f.read()
    pattern = re.compile(r"(<!-- figures:([\w-]+) -->\n)(.*?)(<!-- /figures:\2 -->)", re.S)
    seen = []

    def replace(m):
        name = m.group(2)
        if name not in figures:
            raise FigureError(f"{path}: unknown figures marker \"{name}\"")
        seen.append(name)
        return m.group(1) + figures[name] + "\n" + m.group(4)

    new_text = pattern.sub(replace, text)
    if not seen:
        raise FigureError(f"{path}: no figures markers")
    with open(path, "w") as f:
        f.write(new_text)
    return seen


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with open(argv[1]) as f:
            summary = parse_summary(f.read())
        opened, income = parse_csv(argv[2])
        m = re.match(r"Balance of \S+: (\d+) of \d+ seeds ran (\d+) simulated minutes", summary["lines"][0])
        if not m:
            raise FigureError("summary: the first line does not give seeds and minutes")
        table, full_rate = stretch_table(opened, income)
        figures = {
            "stretches": table,
            "balance-run": balance_run_text(summary, full_rate, m.group(1), m.group(2)),
            "summary": sample_summary(summary),
        }
        for doc in argv[3:]:
            names = rewrite(doc, figures)
            print(f"doc-figures: {doc}: {', '.join(names)}")
    except (OSError, FigureError, KeyError, ValueError) as e:
        print(f"doc-figures: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
