#!/usr/bin/env python3
"""Writes the object that goes first into the library's link: an undefined reference to each name
of inkvale_app_start_names.txt, in its order, so the linker enters those names first into the
library's dynamic string table. A start looks up these names (the library's imports, what its own
relocations point at, what other programs bind to it); side by side they fill a few pages of the
table instead of faulting in all of it.

  inkvale_app_start_names.py LIST OUTPUT.o COMPILER NM OBJECT...

Only names the objects define or refer to without weakness are kept: a name the sources lost
would otherwise become an undefined symbol of the library that no program could link against.
"""
import os
import subprocess
import sys
import tempfile


def main():
    names_path, output, compiler, nm = sys.argv[1:5]
    objects = [path for path in sys.argv[5:] if path.endswith('.o')]
    known = set()
    for start in range(0, len(objects), 200):
        listing = subprocess.run([nm, '-g', '-P'] + objects[start:start + 200], check=True,
                                 capture_output=True, text=True).stdout
        for line in listing.splitlines():
            parts = line.split()
            # "name type value size"; a weak undefined name ("w", "v") stays out.
            if len(parts) >= 2 and parts[1] not in ('w', 'v'):
                known.add(parts[0])
    names = []
    with open(names_path) as listed:
        for line in listed:
            name = line.strip()
            if name and not name.startswith('#') and name in known:
                names.append(name)
    with tempfile.NamedTemporaryFile('w', suffix='.s', delete=False) as source:
        source.write('\t.section .note.GNU-stack,"",@progbits\n')
        for name in names:
            source.write('\t.globl "%s"\n' % name)
    try:
        subprocess.run([compiler, '-c', '-x', 'assembler', source.name, '-o', output], check=True)
    finally:
        os.unlink(source.name)


if __name__ == '__main__':
    main()
