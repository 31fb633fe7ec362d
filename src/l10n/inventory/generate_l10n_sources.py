#!/usr/bin/env python3
"""Generates the AppLocalizations accessors and the MessageKeys constants from message_keys.json.

Usage: generate_l10n_sources.py <message_keys.json> <output dir>
Writes <output dir>/l10n/app_localizations_members.inc (declarations, included inside the class),
<output dir>/l10n/app_localizations_accessors.cpp (definitions, with messageCountedPlaceholder)
and <output dir>/l10n/message_keys.h.
Only the standard library is used; the build runs it offline.
"""
import json
import os
import re
import sys

CPP_RESERVED = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class
compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq
signals slots emit foreach forever Q_SIGNALS Q_SLOTS Q_EMIT
""".split())
# Members the hand-written part of the class already has.
FACADE_RESERVED = {'of', 'localeName', '_translate', '_int', 'AppLocalizations'}
IDENTIFIER = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
ARG_TYPES = {'text': 'const QString &', 'integer': 'qint64 ', 'error': 'const MessageErrorArg &',
             'identifier': 'const QString &'}
HEADER = '// Generated from src/l10n/inventory/message_keys.json by generate_l10n_sources.py; do not edit.\n'


class InventoryError(Exception):
    pass


def cpp_string(text):
    if not all(0x20 <= ord(c) < 0x7f for c in text) or '"' in text or '\\' in text:
        raise InventoryError('key is not plain ASCII: %r' % text)
    return '"%s"' % text


def check_name(name, what):
    if not IDENTIFIER.match(name) or name in CPP_RESERVED:
        raise InventoryError('%s %r is not a usable C++ name' % (what, name))


def constant_name(key):
    return re.sub(r'[^A-Za-z0-9_]', '_', key)


def load(path):
    with open(path, encoding='utf-8') as f:
        data = json.load(f)
    entries = data['keys']
    seen = set()
    for e in entries:
        key = e['key']
        if key in seen:
            raise InventoryError('duplicate key %s' % key)
        seen.add(key)
        if e['kind'] not in ('accessor', 'operation', 'identifier', 'direct'):
            raise InventoryError('unknown kind %s for %s' % (e['kind'], key))
    for e in entries:
        if 'counts' not in e:
            continue
        key = e['key']
        if key + 'One' not in seen:
            raise InventoryError('%s names what it counts but has no %sOne' % (key, key))
        if e['counts'] not in placeholder_names(e):
            raise InventoryError('%s counts %s, which it has no placeholder for' % (key, e['counts']))
    return entries


def placeholder_names(entry):
    if entry['kind'] == 'operation':
        return {a['name'] for a in entry['args'] if a['type'] != 'identifier'}
    return set(entry.get('placeholders', []))


def counted_placeholders(entries):
    """The definition of messageCountedPlaceholder: the keys whose One form follows another
    placeholder than "count", sorted for a binary search."""
    rows = sorted((e['key'], e['counts']) for e in entries if 'counts' in e and e['counts'] != 'count')
    lines = ['QLatin1StringView messageCountedPlaceholder(QStringView key) {',
             '    struct Row {',
             '        QStringView key;',
             '        QLatin1StringView placeholder;',
             '    };',
             '    static constexpr Row rows[] = {']
    for key, name in rows:
        lines.append('        {QStringView(u%s), QLatin1StringView(%s)},' % (cpp_string(key), cpp_string(name)))
    if not rows:
        lines.append('        {QStringView(), QLatin1StringView()},')
    lines += ['    };',
              '    const Row *found = std::lower_bound(std::begin(rows), std::end(rows), key,',
              '                                        [](const Row &row, QStringView wanted) { return row.key < wanted; });',
              '    if (found != std::end(rows) && found->key == key) return found->placeholder;',
              '    return QLatin1StringView("count");',
              '}']
    return '\n'.join(lines)


def facade_members(entries):
    """(declaration, definition) pairs of the facade, in inventory order."""
    members = []
    names = set()
    for e in entries:
        kind = e['kind']
        if kind not in ('accessor', 'operation'):
            continue
        key = e['key']
        name = e.get('accessor', key)
        check_name(name, 'accessor')
        if name in FACADE_RESERVED or name in names:
            raise InventoryError('accessor name %s is taken' % name)
        names.add(name)
        key_literal = "QLatin1StringView(%s)" % cpp_string(key)
        if kind == 'accessor':
            decl = 'QString %s() const;' % name
            body = 'return _plainText(%s);' % key_literal
            members.append((decl, 'QString AppLocalizations::%s() const { %s }' % (name, body)))
            continue
        args = e['args']
        params = []
        for a in args:
            check_name(a['name'], 'argument of %s' % key)
            if a['type'] not in ARG_TYPES:
                raise InventoryError('unknown argument type %s of %s' % (a['type'], key))
            params.append('%s%s' % (ARG_TYPES[a['type']], a['name']))
        signature = '%s(%s) const' % (name, ', '.join(params))
        if 'keyPrefix' in e:
            if len(args) != 1 or args[0]['type'] != 'identifier':
                raise InventoryError('%s builds its key from exactly one identifier' % key)
            body = 'return _translate(QLatin1StringView(%s) + %s);' % (cpp_string(e['keyPrefix']), args[0]['name'])
        else:
            fills = []
            for a in args:
                value = {'text': a['name'], 'integer': '_int(%s)' % a['name'],
                         'error': '%s.text()' % a['name']}[a['type']]
                fills.append('{QLatin1StringView(%s), %s}' % (cpp_string(a['name']), value))
            body = 'return _filledText(%s, {%s});' % (key_literal, ', '.join(fills))
        members.append(('QString %s;' % signature,
                        'QString AppLocalizations::%s {\n    %s\n}' % (signature, body)))
    return members


def message_keys_header(entries):
    lines = [HEADER, '#pragma once\n', '#include <QLatin1StringView>\n',
             '// Every key of the message tables, for code that reads a key directly with appText().',
             '// Dotted keys and keys with "-" use "_" in the name ("growth.title" is growth_title).',
             'namespace inkvale::MessageKeys {\n']
    names = {}
    for e in entries:
        if 'keyPrefix' in e:
            continue
        key = e['key']
        name = constant_name(key)
        check_name(name, 'constant')
        if name in names:
            raise InventoryError('keys %s and %s share the constant %s' % (names[name], key, name))
        names[name] = key
        # Internal linkage: a key is a constant folded where it is used, not one of thousands of
        # symbols the library exports and the loader resolves at every start.
        lines.append('constexpr QLatin1StringView %s{%s, %d};' % (name, cpp_string(key), len(key)))
    lines.append('\n} // namespace inkvale::MessageKeys')
    return '\n'.join(lines) + '\n'


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    inventory, out_dir = argv[1], argv[2]
    try:
        entries = load(inventory)
        members = facade_members(entries)
        keys_header = message_keys_header(entries)
    except (InventoryError, KeyError, ValueError) as error:
        sys.exit('%s: %s' % (inventory, error))
    inc = HEADER + '// Declarations inside class AppLocalizations.\n' + '\n'.join(d for d, _ in members) + '\n'
    cpp = (HEADER + '#include "l10n/app_localizations.h"\n#include "l10n/message_counts.h"\n\n#include <algorithm>\n#include <iterator>\n\n'
           + 'namespace inkvale {\n\n' + '\n'.join(d for _, d in members) + '\n\n' + counted_placeholders(entries)
           + '\n\n} // namespace inkvale\n')
    write(os.path.join(out_dir, 'l10n', 'app_localizations_members.inc'), inc)
    write(os.path.join(out_dir, 'l10n', 'app_localizations_accessors.cpp'), cpp)
    write(os.path.join(out_dir, 'l10n', 'message_keys.h'), keys_header)


if __name__ == '__main__':
    main(sys.argv)
