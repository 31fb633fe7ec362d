#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace inkvale {

// A span of the indexed text, in UTF-16 units, end exclusive.
struct EvidenceSpan {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const EvidenceSpan &) const = default;
};

// A normalised copy of one chapter text with a map back to source positions, so a quote
// the AI copied with other quotation marks, Markdown marks, full-width punctuation or line
// breaks is still placed in the source. Everything is counted in UTF-16 units, each unit
// treated by itself; plain loops, no patterns. Immutable once built.
class EvidenceTextIndex {
public:
    explicit EvidenceTextIndex(QString text);

    // The quote as a whole after normalisation, else its longest normalised prefix of at
    // least six units; first occurrence. None for a quote that is empty once normalised.
    std::optional<EvidenceSpan> find(const QString &quote) const;

    const QString &sourceText() const { return _sourceText; }
    const QString &normalizedText() const { return _normalizedText; }

    // The quote under the same unit rules, trimmed.
    static QString _normalize(const QString &text);

private:
    struct Match {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    void _build();
    std::optional<Match> _locate(QStringView normalizedQuote) const;
    EvidenceSpan _spanFor(Match match, bool exact) const;

    QString _sourceText;
    QList<qsizetype> _offsets;
    QString _normalizedText;
};

} // namespace inkvale
