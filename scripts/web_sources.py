#!/usr/bin/env python3
"""Prints deb-src entries (deb822) for this machine's configured Debian sources: the same
addresses, suites, components and keys as its `deb` entries for its own Debian release, read
from /etc/apt. Entries of other suites (third-party repositories) are left out."""
import glob
import os
import re
import sys

APT = "/etc/apt"


def codename():
    with open("/etc/os-release") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    sys.exit("web_sources: /etc/os-release names no VERSION_CODENAME")


def one_line_entries(path):
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line.startswith("deb "):
                continue
            options = {}
            m = re.match(r"deb\s+\[([^\]]*)\]\s+(.*)", line)
            rest = line[4:]
            if m:
                for opt in m.group(1).split():
                    k, _, v = opt.partition("=")
                    options[k] = v
                rest = m.group(2)
            uri, suite, *components = rest.split()
            yield {"URIs": uri, "Suites": suite, "Components": " ".join(components),
                   "Signed-By": options.get("signed-by", "")}


def deb822_entries(path):
    with open(path) as f:
        stanzas = f.read().split("\n\n")
    for stanza in stanzas:
        fields, last = {}, None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0].isspace() and last:
                fields[last] += "\n" + line
                continue
            last, _, value = line.partition(":")
            fields[last] = value.strip()
        if "deb" not in fields.get("Types", "").split() or fields.get("Enabled", "yes") == "no":
            continue
        for uri in fields.get("URIs", "").split():
            yield {"URIs": uri, "Suites": fields.get("Suites", ""),
                   "Components": fields.get("Components", ""), "Signed-By": fields.get("Signed-By", "")}


def main():
    release = codename()
    files = [f"{APT}/sources.list"] + sorted(glob.glob(f"{APT}/sources.list.d/*.list"))
    entries = []
    for path in files:
        if os.path.exists(path):
            entries += one_line_entries(path)
    for path in sorted(glob.glob(f"{APT}/sources.list.d/*.sources")):
        entries += deb822_entries(path)
    out = []
    for e in entries:
        suites = [s for s in e["Suites"].split() if s == release or s.startswith(release + "-")]
        if not suites:
            continue
        stanza = ["Types: deb-src", f"URIs: {e['URIs']}", f"Suites: {' '.join(suites)}",
                  f"Components: {e['Components']}"]
        if e["Signed-By"]:
            stanza.append("Signed-By: " + e["Signed-By"].replace("\n", "\n "))
        out.append("\n".join(stanza))
    if not out:
        sys.exit(f"web_sources: no Debian {release} source is configured in {APT}")
    print("\n\n".join(out))


main()
