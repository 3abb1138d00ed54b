#!/usr/bin/env python3
"""Walks the accessibility tree (AT-SPI) of a running Ventaro and lists every control with its
role, name and description; fails when a control that a screen reader announces has no name.
Run through scripts/a11y-check.sh, which starts the bus, the registry and the program."""
import sys

import pyatspi

ANNOUNCED = {'push button', 'text', 'table', 'check box', 'radio button', 'combo box',
             'status bar', 'tool bar', 'list', 'page tab', 'spin button', 'date editor',
             'entry', 'tree table', 'toggle button'}


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    app = next((a for a in desktop if a and a.name and 'ventaro' in a.name.lower()), None)
    if app is None:
        print('a11y-check: Ventaro is not on the accessibility bus')
        return 1
    unnamed = []

    def walk(acc, depth):
        try:
            role = acc.getRoleName()
        except Exception:  # an object that went away while walking
            return
        print('  ' * min(depth, 8) + f'[{role}] {acc.name!r} {acc.description!r}'[:160])
        if role in ANNOUNCED and not acc.name:
            unnamed.append(role)
        if role in ('table', 'tree table', 'list'):
            return  # rows are content, not controls
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child:
                walk(child, depth + 1)

    walk(app, 0)
    print('a11y-check:', 'every control has a name' if not unnamed
          else f'controls without a name: {unnamed}')
    return 1 if unnamed else 0


if __name__ == '__main__':
    sys.exit(main())
