#!/usr/bin/python3
"""Reads two vCard files with the vobject library and checks that every property of every card
of the first is on the card of the second with the same UID, its value equal after normalising
(case of e-mail addresses and organisations, "tel:" and blanks of numbers, "-" of dates, the
parts of a street).
Properties a writer makes anew (VERSION, PRODID, REV) are not compared, nor parameters.
Prints each property that is missing and exits 1; exit status 3 when the library is missing,
2 when a file does not parse or a card has no counterpart."""
import sys

try:
    import vobject
except ImportError:
    sys.exit(3)

REWRITTEN = {"VERSION", "PRODID", "REV"}


def text(v):
    if isinstance(v, (list, tuple)):
        return ",".join(text(x) for x in v)
    return str(v).strip()


def normalised(name, line):
    v = line.value
    if name == "N":
        return tuple(text(getattr(v, k)) for k in ("family", "given", "additional", "prefix", "suffix"))
    if name == "ADR":
        street = ", ".join(p for p in (text(v.street), text(v.extended), text(v.box)) if p)
        return (street, text(v.city), text(v.region), text(v.code), text(v.country))
    if name == "ORG":
        # Cards of one organisation are joined into one client as its duplicate rule joins
        # them (case aside), so a person's card names the organisation as the client has it.
        return tuple(text(x).casefold() for x in (v if isinstance(v, list) else [v]) if text(x))
    if name in ("CATEGORIES", "NICKNAME") and isinstance(v, list):
        return tuple(sorted(text(x) for x in v))
    if isinstance(v, bytes):
        return v
    s = text(v)
    if name == "TEL":
        s = s[4:] if s.lower().startswith("tel:") else s
        s = s.replace(" ext. ", ";ext=")
        return s.replace(" ", "").lower()
    if name == "EMAIL":
        return s.lower()
    if name == "BDAY":
        return s.replace("-", "")
    if name == "UID":
        return s[9:] if s.lower().startswith("urn:uuid:") else s
    return s


def cards(path):
    with open(path, encoding="utf-8") as f:
        data = f.read()
    try:
        return list(vobject.readComponents(data))
    except Exception as e:  # any parse failure is the test's failure
        print(f"{path}: does not parse: {e}", file=sys.stderr)
        sys.exit(2)


def properties(card):
    out = []
    for line in card.getChildren():
        name = line.name.upper()
        if name in REWRITTEN:
            continue
        out.append((name, normalised(name, line)))
    return out


def main():
    source, written = cards(sys.argv[1]), cards(sys.argv[2])
    by_uid = {}
    for card in written:
        by_uid[normalised("UID", card.uid)] = properties(card)
    missing = 0
    for card in source:
        uid = normalised("UID", card.uid)
        if uid not in by_uid:
            print(f"no card with UID {uid} was written", file=sys.stderr)
            sys.exit(2)
        have = list(by_uid[uid])
        for prop in properties(card):
            if prop in have:
                have.remove(prop)
            else:
                missing += 1
                print(f"{uid}: {prop[0]} {prop[1]!r} is missing", file=sys.stderr)
    sys.exit(1 if missing else 0)


main()
