#!/usr/bin/python3
"""Reads a calendar file with the icalendar library and writes one record per VEVENT to the
output file: UID, DTSTART, DTEND, SUMMARY, DESCRIPTION, separated by 0x1F, records ended by
0x1E. Exit status 3 when the library is missing, 1 when the file does not parse."""
import sys

try:
    import icalendar
except ImportError:
    sys.exit(3)

source, target = sys.argv[1], sys.argv[2]
with open(source, "rb") as f:
    data = f.read()
try:
    cal = icalendar.Calendar.from_ical(data)
except Exception as e:  # any parse failure is the test's failure
    print("parse failed:", e, file=sys.stderr)
    sys.exit(1)
if cal.errors:
    print("errors:", cal.errors, file=sys.stderr)
    sys.exit(1)
records = []
for ev in cal.walk("VEVENT"):
    if ev.errors:
        print("event errors:", ev.errors, file=sys.stderr)
        sys.exit(1)
    fields = [
        str(ev.get("UID", "")),
        ev.decoded("DTSTART").isoformat(),
        ev.decoded("DTEND").isoformat(),
        str(ev.get("SUMMARY", "")),
        str(ev.get("DESCRIPTION", "")),
    ]
    records.append("\x1f".join(fields))
with open(target, "w", encoding="utf-8", newline="") as f:
    f.write("".join(r + "\x1e" for r in records))
