#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>

namespace inkvale {

// One candidate the author chooses from.
struct AiGeneratedCandidate {
    // The label the model gave, else empty (the screen names it by `number`).
    QString label;
    // Trimmed, never empty.
    QString text;
    // 1-based place among the candidates.
    int number = 0;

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

    // The streamed reply as the author reads it: each complete 【候选 N】 marker line becomes
    // `labelFor(N)`, and a marker line still arriving is left out.
    static QString _shownWhileStreaming(const QString &text, const std::function<QString(int)> &labelFor);

    static const QRegularExpression &_candidateMarkerPattern();
    static const QRegularExpression &_nextHintBulletPattern();
};

} // namespace inkvale
