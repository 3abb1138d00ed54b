#!/usr/bin/env python3
"""Checks the folder rules of src/ over its #include lines.

  core              includes nothing of ours but core
  gui, gui/*        core and gui (the toolkit interface, its backends)
  a feature folder  core, gui (the interface, not a backend) and model, never another feature
                    nor shell
  shell, app        compose: they may include anything

Arrows that break a rule and are listed in scripts/include-exceptions.txt are known debts: they
are reported as such, and the check fails on any arrow that is neither allowed nor listed, and
on a listed arrow that is gone (so the list only shrinks).

Usage: scripts/check-includes.py [--write-exceptions]
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
EXCEPTIONS = ROOT / "scripts" / "include-exceptions.txt"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
COMPOSERS = {"shell", "app"}


def folder(path: str) -> str:
    """The rule folder of a path under src/: 'gui' for gui and its backends."""
    first = path.split("/", 1)[0]
    return first


def allowed(source: str, target: str) -> bool:
    src, dst = folder(source), folder(target)
    if src == dst or src in COMPOSERS:
        return True
    if dst == "core":
        return True
    if src == "core":
        return False
    if src == "gui":
        return False  # core and gui only
    # A feature folder: the toolkit interface (not a backend) and the model.
    if dst == "gui":
        return target.count("/") == 1
    return dst == "model"


def arrows():
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(SRC).as_posix()
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if (SRC / target).exists():
                yield rel, target


def main() -> int:
    broken = sorted({f"{s} -> {t}" for s, t in arrows() if not allowed(s, t)})
    if "--write-exceptions" in sys.argv:
        EXCEPTIONS.write_text(
            "# Include arrows that break the folder rules of scripts/check-includes.py and are\n"
            "# still to be moved (one per line). The list only shrinks.\n"
            + "".join(line + "\n" for line in broken))
        print(f"includes: {len(broken)} known exceptions written")
        return 0
    known = set()
    if EXCEPTIONS.exists():
        known = {l.strip() for l in EXCEPTIONS.read_text().splitlines()
                 if l.strip() and not l.startswith("#")}
    new = [a for a in broken if a not in known]
    gone = sorted(known - set(broken))
    for a in new:
        print(f"includes: breaks the folder rules: {a}")
    for a in gone:
        print(f"includes: no longer needed, remove from {EXCEPTIONS.name}: {a}")
    folders = len({(folder(a.split(' -> ')[0]), folder(a.split(' -> ')[1])) for a in broken})
    print(f"includes: {len(broken)} known exceptions between {folders} pairs of folders; "
          f"{len(new)} new, {len(gone)} gone")
    return 1 if new or gone else 0


if __name__ == "__main__":
    sys.exit(main())
