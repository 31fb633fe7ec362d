#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace inkvale {

// One run of text with its inline attributes ("bold": true, "href": "...").
struct TextInsert {
    QString text;
    QVariantMap attributes;

    bool operator==(const TextInsert &) const = default;
};

// The rich text of a block: a list of runs. It is kept canonical (no empty runs, no two
// neighbouring runs with equal attributes), so two deltas with the same text and formatting
// compare equal however they were built. Offsets are UTF-16 code units; every operation
// clamps its offsets to the text, the callers validate them first.
class TextDelta {
public:
    TextDelta() = default;
    explicit TextDelta(const QString &text, const QVariantMap &attributes = {});

    const QList<TextInsert> &inserts() const { return _inserts; }
    qsizetype length() const { return _length; }
    bool isEmpty() const { return _length == 0; }
    QString toPlainText() const;

    void append(const QString &text, const QVariantMap &attributes = {});
    void append(const TextDelta &other);
    TextDelta slice(qsizetype start, qsizetype end) const;

    void insert(qsizetype offset, const QString &text, const QVariantMap &attributes);
    void insert(qsizetype offset, const TextDelta &other);
    void remove(qsizetype start, qsizetype end);
    // Removes [start, end) and puts `replacement` in its place.
    void replace(qsizetype start, qsizetype end, const TextDelta &replacement);
    // Merges `attributes` into every run of [start, end); an invalid QVariant removes its key.
    void format(qsizetype start, qsizetype end, const QVariantMap &attributes);

    // The attributes of the character at `offset` (none past the end).
    QVariantMap attributesAt(qsizetype offset) const;
    // The attributes typed text takes at `offset`: those of the character before it, or of
    // the first character at the start.
    QVariantMap attributesForInsertionAt(qsizetype offset) const;
    // True when [start, end) is not empty and every run in it has `key` equal to true.
    bool allRunsHave(qsizetype start, qsizetype end, const QString &key) const;

    bool operator==(const TextDelta &) const = default;

private:
    // Index of the run holding `offset` and the offset's position inside it; an offset at a
    // run boundary belongs to the later run (the end gives {size, 0}).
    std::pair<qsizetype, qsizetype> _locate(qsizetype offset) const;
    // Splits the run at `offset` so that a run starts there; returns that run's index.
    qsizetype _splitAt(qsizetype offset);
    void _normalizeAround(qsizetype from, qsizetype to);

    QList<TextInsert> _inserts;
    qsizetype _length = 0;
};

} // namespace inkvale
