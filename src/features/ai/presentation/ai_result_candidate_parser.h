#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace inkvale {

// One candidate the author chooses from.
struct AiGeneratedCandidate {
    // "候选 N" or the label the model gave.
    QString label;
    // Trimmed, never empty.
    QString text;

    bool operator==(const AiGeneratedCandidate &) const = default;
};

// The panel session's reading of a complete streamed reply into candidates. Pure.
class AiResultCandidateParser {
public:
    // continueWriting, expand, condense and polish: a JSON object's "candidates" array (even
    // an empty one), else the 【候选 N】 sections, else the whole trimmed text.
    static QList<AiGeneratedCandidate> _parseWritingCandidates(const QString &text);
    static QList<AiGeneratedCandidate> _parseMarkedCandidates(const QString &text);
    // nextHint: up to three distinct bullet lines, else the first non-empty line.
    static QList<AiGeneratedCandidate> _parseNextHintCandidates(const QString &text);

    static const QRegularExpression &_candidateMarkerPattern();
    static const QRegularExpression &_nextHintBulletPattern();
};

} // namespace inkvale
