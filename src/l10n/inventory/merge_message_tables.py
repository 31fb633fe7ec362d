#!/usr/bin/env python3
"""Rewrites assets/l10n/en.json and zh.json in inventory order, merging text files into them.

Usage: merge_message_tables.py [FILE.en.json | FILE.zh.json ...]
Each named file is a flat JSON object key -> text; its language is the suffix before ".json".
Texts from the files replace the tables' texts. The tables come out as flat objects in the key
order of message_keys.json, UTF-8, two-space indentation. Keys unknown to the inventory are an
error; keys still without a text and placeholder mismatches are listed (the build's consistency
test rejects them). Not part of the build.
"""
import collections
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
INVENTORY = os.path.join(HERE, 'message_keys.json')
TABLES = {lang: os.path.join(ROOT, 'assets', 'l10n', lang + '.json') for lang in ('en', 'zh')}
NAMED = re.compile(r'\{([A-Za-z_][A-Za-z0-9_]*)\}')


def expected_placeholders(entry):
    if entry['kind'] == 'operation':
        return {a['name'] for a in entry['args'] if a['type'] != 'identifier'}
    return set(entry.get('placeholders', []))


def defects(entry, text):
    found = []
    names = set(NAMED.findall(text))
    if names != expected_placeholders(entry):
        found.append('placeholders %s, expected %s' % (sorted(names), sorted(expected_placeholders(entry))))
    if text.count('{}') != entry.get('positional', 0):
        found.append('%d "{}", expected %d' % (text.count('{}'), entry.get('positional', 0)))
    rest = NAMED.sub('', text).replace('{}', '')
    if '{' in rest or '}' in rest:
        found.append('stray brace')
    if not text.strip():
        found.append('blank text')
    return found


def read_object(path):
    with open(path, encoding='utf-8') as f:
        data = json.load(f, object_pairs_hook=collections.OrderedDict)
    if not isinstance(data, dict) or not all(isinstance(v, str) for v in data.values()):
        sys.exit('%s: not a flat object of texts' % path)
    return data


def main(argv):
    with open(INVENTORY, encoding='utf-8') as f:
        entries = [e for e in json.load(f)['keys'] if 'keyPrefix' not in e]
    by_key = {e['key']: e for e in entries}
    tables = {lang: read_object(path) for lang, path in TABLES.items()}
    for path in argv[1:]:
        m = re.search(r'\.(en|zh)\.json$', path)
        if not m:
            sys.exit('%s: name must end in .en.json or .zh.json' % path)
        tables[m.group(1)].update(read_object(path))

    status = 0
    for lang, table in tables.items():
        unknown = [k for k in table if k not in by_key]
        if unknown:
            print('%s: keys not in the inventory: %s' % (lang, ', '.join(unknown)))
            status = 1
    if status:
        return status

    for lang, table in tables.items():
        ordered = collections.OrderedDict((e['key'], table[e['key']]) for e in entries if e['key'] in table)
        with open(TABLES[lang], 'w', encoding='utf-8') as f:
            f.write(json.dumps(ordered, ensure_ascii=False, indent=2) + '\n')
        missing = [e['key'] for e in entries if e['key'] not in table]
        print('%s: %d texts, %d missing%s' % (lang, len(ordered), len(missing),
                                              (': ' + ', '.join(missing[:20]) + (' ...' if len(missing) > 20 else ''))
                                              if missing else ''))
        for key, text in ordered.items():
            for defect in defects(by_key[key], text):
                print('%s %s: %s' % (lang, key, defect))
                status = 1
    for key in by_key:
        en, zh = tables['en'].get(key), tables['zh'].get(key)
        if en is not None and zh is not None and set(NAMED.findall(en)) != set(NAMED.findall(zh)):
            print('%s: en and zh placeholders differ' % key)
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv))
