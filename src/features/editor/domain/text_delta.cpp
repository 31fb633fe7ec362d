/*
 * Edits rich text held as a list of attributed runs plus a cached total length. Public edits clamp
 * their offsets first, then use _locate to find the run and _splitAt to cut it where a change must
 * begin or end. Cutting leaves equal neighbours side by side, so the edits that cut finish with
 * _normalizeAround, which restores the canonical form that equality relies on. Changes to the text
 * must also update _length, because clamping depends on it.
 */
#include "features/editor/domain/text_delta.h"

#include <algorithm>

namespace inkvale {

// Accepts a real bool only: the string "true", the number 1 or a missing key (an invalid QVariant)
// all count as false.
static bool textDeltaIsTrue(const QVariant &value) {
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

TextDelta::TextDelta(const QString &text, const QVariantMap &attributes) { append(text, attributes); }

QString TextDelta::toPlainText() const {
    if (_inserts.size() == 1) return _inserts.front().text;
    QString out;
    out.reserve(_length);
    for (const TextInsert &run : _inserts) out += run.text;
    return out;
}

void TextDelta::append(const QString &text, const QVariantMap &attributes) {
    if (text.isEmpty()) return;
    if (!_inserts.isEmpty() && _inserts.back().attributes == attributes) {
        _inserts.back().text += text;
    } else {
        _inserts.append(TextInsert{text, attributes});
    }
    _length += text.size();
}

void TextDelta::append(const TextDelta &other) {
    for (const TextInsert &run : other._inserts) append(run.text, run.attributes);
}

TextDelta TextDelta::slice(qsizetype start, qsizetype end) const {
    start = std::clamp<qsizetype>(start, 0, _length);
    // Clamping end against start turns a reversed range into an empty one.
    end = std::clamp<qsizetype>(end, start, _length);
    TextDelta out;
    qsizetype position = 0;
    for (const TextInsert &run : _inserts) {
        const qsizetype runEnd = position + run.text.size();
        if (runEnd > start && position < end) {
            // For runs "abcd" and "ef", slice(3, 5) takes [3, 4) of the first and [0, 1) of the
            // second, giving "d" and "e".
            const qsizetype from = std::max(start, position) - position;
            const qsizetype to = std::min(end, runEnd) - position;
            out.append(from == 0 && to == run.text.size() ? run.text : run.text.mid(from, to - from), run.attributes);
        }
        if (runEnd >= end) break;
        position = runEnd;
    }
    return out;
}

std::pair<qsizetype, qsizetype> TextDelta::_locate(qsizetype offset) const {
    qsizetype position = 0;
    for (qsizetype i = 0; i < _inserts.size(); ++i) {
        const qsizetype size = _inserts.at(i).text.size();
        // The strict comparison sends a boundary to the later run: with "ab" and "cd", offset 2
        // gives {1, 0} and offset 4 gives {2, 0}.
        if (offset < position + size) return {i, offset - position};
        position += size;
    }
    return {_inserts.size(), 0};
}

qsizetype TextDelta::_splitAt(qsizetype offset) {
    const auto [index, inner] = _locate(offset);
    if (inner == 0) return index;
    TextInsert &run = _inserts[index];
    // The tail is copied before the truncation that would lose it; `run` is not used after the
    // insertion below, which may move the list's storage.
    TextInsert tail{run.text.mid(inner), run.attributes};
    run.text.truncate(inner);
    _inserts.insert(index + 1, std::move(tail));
    return index + 1;
}

// Checks each run from `from` to `to` against its right neighbour. After a removal k stays put,
// since the run now there may merge again, and `to` shrinks with the list. A `from` of -1, from an
// edit at the first run, becomes 0.
void TextDelta::_normalizeAround(qsizetype from, qsizetype to) {
    qsizetype k = std::max<qsizetype>(from, 0);
    while (k < _inserts.size() && k <= to) {
        if (_inserts.at(k).text.isEmpty()) {
            _inserts.removeAt(k);
            --to;
            continue;
        }
        if (k + 1 < _inserts.size() && _inserts.at(k).attributes == _inserts.at(k + 1).attributes) {
            _inserts[k].text += _inserts.at(k + 1).text;
            _inserts.removeAt(k + 1);
            --to;
            continue;
        }
        ++k;
    }
}

void TextDelta::insert(qsizetype offset, const QString &text, const QVariantMap &attributes) {
    if (text.isEmpty()) return;
    offset = std::clamp<qsizetype>(offset, 0, _length);
    const auto [index, inner] = _locate(offset);
    // Typing inside or at the edge of a run with the same attributes edits that run in place.
    if (inner > 0 && _inserts.at(index).attributes == attributes) {
        _inserts[index].text.insert(inner, text);
        _length += text.size();
        return;
    }
    if (inner == 0 && index > 0 && _inserts.at(index - 1).attributes == attributes) {
        _inserts[index - 1].text += text;
        _length += text.size();
        return;
    }
    if (inner == 0 && index < _inserts.size() && _inserts.at(index).attributes == attributes) {
        _inserts[index].text.prepend(text);
        _length += text.size();
        return;
    }
    const qsizetype at = _splitAt(offset);
    _inserts.insert(at, TextInsert{text, attributes});
    _length += text.size();
    _normalizeAround(at - 1, at + 1);
}

void TextDelta::insert(qsizetype offset, const TextDelta &other) {
    // Clamped here as well because the loop advances it: starting from -5, a two-character run
    // would move it to -3, still clamped to 0, and the next run would land in front of the first.
    offset = std::clamp<qsizetype>(offset, 0, _length);
    for (const TextInsert &run : other._inserts) {
        insert(offset, run.text, run.attributes);
        offset += run.text.size();
    }
}

void TextDelta::remove(qsizetype start, qsizetype end) {
    start = std::clamp<qsizetype>(start, 0, _length);
    end = std::clamp<qsizetype>(end, start, _length);
    if (start == end) return;
    const auto [index, inner] = _locate(start);
    TextInsert &run = _inserts[index];
    // Strictly less, so a deletion reaching the run's end takes the general path, which can drop a
    // whole run rather than leave it empty.
    if (inner + (end - start) < run.text.size()) {
        run.text.remove(inner, end - start);
        _length -= end - start;
        return;
    }
    const qsizetype first = _splitAt(start);
    // Start is split before end: a split at start adds a run and would shift an index already
    // taken for end.
    const qsizetype last = _splitAt(end);
    _inserts.remove(first, last - first);
    _length -= end - start;
    // The runs on both sides of the gap may now match, as when plain "b" is removed between bold
    // "a" and bold "c".
    _normalizeAround(first - 1, first);
}

void TextDelta::replace(qsizetype start, qsizetype end, const TextDelta &replacement) {
    start = std::clamp<qsizetype>(start, 0, _length);
    remove(start, end);
    insert(start, replacement);
}

void TextDelta::format(qsizetype start, qsizetype end, const QVariantMap &attributes) {
    start = std::clamp<qsizetype>(start, 0, _length);
    end = std::clamp<qsizetype>(end, start, _length);
    if (start == end || attributes.isEmpty()) return;
    const qsizetype first = _splitAt(start);
    const qsizetype last = _splitAt(end);
    for (qsizetype k = first; k < last; ++k) {
        QVariantMap &target = _inserts[k].attributes;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (it.value().isValid()) {
                target.insert(it.key(), it.value());
            } else {
                target.remove(it.key());
            }
        }
    }
    // The window covers both outer edges: making "b" bold between bold "a" and bold "c" folds all
    // three runs into one.
    _normalizeAround(first - 1, last);
}

QVariantMap TextDelta::attributesAt(qsizetype offset) const {
    // The end has no run, so _locate would return an index past the list.
    if (offset < 0 || offset >= _length) return {};
    return _inserts.at(_locate(offset).first).attributes;
}

QVariantMap TextDelta::attributesForInsertionAt(qsizetype offset) const {
    return attributesAt(offset > 0 ? std::min(offset, _length) - 1 : 0);
}

bool TextDelta::allRunsHave(qsizetype start, qsizetype end, const QString &key) const {
    start = std::clamp<qsizetype>(start, 0, _length);
    end = std::clamp<qsizetype>(end, start, _length);
    if (start == end) return false;
    qsizetype position = 0;
    for (const TextInsert &run : _inserts) {
        const qsizetype runEnd = position + run.text.size();
        if (runEnd > start && position < end && !textDeltaIsTrue(run.attributes.value(key))) return false;
        if (runEnd >= end) break;
        position = runEnd;
    }
    return true;
}

} // namespace inkvale
