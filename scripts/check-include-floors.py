#!/usr/bin/env python3
"""Every floor looks down: inside src/core and src/editor, no folder includes from a folder on a
higher floor. Folders on one floor may use each other. A folder that has no floor here is an
error too, so that a new folder is given its place. Prints each include that runs up, and exits 1
when there is one."""

import os
import re
import sys

FLOORS = {
    'core': [
        ['base'],
        ['device'],
        ['parameters', 'algorithms', 'firmware', 'irloader', 'notecut', 'presets',
         'preferences', 'backup', 'pedal'],
        ['procedures'],
    ],
    'editor': [
        ['context'],
        ['widgets'],
        ['algorithms', 'backup', 'connection', 'firmware', 'notecut', 'parameters',
         'preferences', 'presets', 'library', 'setlist'],
        ['app'],
    ],
}

INCLUDE = re.compile(r'\s*#\s*include\s+"(([^/"]+)/[^"]+)"')


def main(root):
    faults = []
    for part, floors in FLOORS.items():
        rank = {folder: level for level, row in enumerate(floors) for folder in row}
        base = os.path.join(root, 'src', part)
        for folder in sorted(os.listdir(base)):
            path = os.path.join(base, folder)
            if not os.path.isdir(path):
                continue
            if folder not in rank:
                faults.append(f'src/{part}/{folder}/ has no floor in {sys.argv[0]}')
                continue
            for directory, _, files in os.walk(path):
                for name in sorted(files):
                    if not name.endswith(('.h', '.cpp')):
                        continue
                    file = os.path.join(directory, name)
                    with open(file, encoding='utf-8', errors='replace') as f:
                        for number, line in enumerate(f, 1):
                            m = INCLUDE.match(line)
                            # The editor's folders share names with the core's: an include
                            # is this part's only when the file is here.
                            if not m or not os.path.exists(os.path.join(base, m.group(1))):
                                continue
                            if rank.get(m.group(2), -1) > rank[folder]:
                                faults.append(f'{os.path.relpath(file, root)}:{number}: '
                                              f'{folder}/ includes {m.group(2)}/, a floor above')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} includes run up a floor')
        return 1
    print('every floor looks down')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
