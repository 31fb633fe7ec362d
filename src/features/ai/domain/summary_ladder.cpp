/*
 * Holds the length rules and the fingerprints of the summary ladder, as functions without shared
 * state. The child summaries set the length to ask for, and an answer that is too long is cut at a
 * sentence end where possible. The fingerprints are hashes or texts built from inputs in a fixed
 * layout, so comparing a stored one with a new one shows whether the inputs changed.
 */
#include "features/ai/domain/summary_ladder.h"

#include "features/story/domain/story_content_hash.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

bool isSentenceEnd(QChar c) {
    switch (c.unicode()) {
    case u'。':
    case u'！':
    case u'？':
    case u'；':
    case u'\n':
    case u'.':
    case u'!':
    case u'?': return true;
    default: return false;
    }
}

} // namespace

QString memberName(SummaryLadderLevel level) {
    switch (level) {
    case SummaryLadderLevel::beat: return QStringLiteral("beat");
    case SummaryLadderLevel::stage: return QStringLiteral("stage");
    case SummaryLadderLevel::book: return QStringLiteral("book");
    }
    return {};
}

qint64 effectiveSummaryTarget(const QList<SummaryChildInput> &children, const SummaryLevelSpec &spec) {
    qint64 total = 0;
    for (const SummaryChildInput &child : children) total += TextRules::trim(child.summary).size();
    if (total >= spec.targetChars) return spec.targetChars;
    // 80 % to the nearest integer, in integers so no decimal error can tip the rounding.
    return std::max<qint64>(150, (total * 8 + 5) / 10);
}

std::pair<QString, bool> trimSummaryToBudget(const QString &text, qint64 maxChars) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.size() <= maxChars) return {trimmed, false};
    qsizetype sentenceEnd = 0;
    // Walks back from the last unit that may stay, so the first hit is the last sentence end
    // within the limit. The text is longer than maxChars here, which keeps the index in range; a
    // limit of 0 skips the loop. With maxChars 480 a sentence end must keep more than 160 units,
    // otherwise the hard cut is used.
    for (qsizetype i = std::max<qint64>(0, maxChars) - 1; i >= 0; --i) {
        if (isSentenceEnd(trimmed.at(i))) {
            sentenceEnd = i + 1;
            break;
        }
    }
    // A sentence end is one unit of its own, so only the hard cut can meet a surrogate pair.
    const QString cut = sentenceEnd > maxChars / 3 ? trimmed.left(sentenceEnd) : TextRules::cutUtf16(trimmed, maxChars);
    // The cut can end in whitespace, for instance after a newline taken as the sentence end.
    return {TextRules::trim(cut), true};
}

QString computeSummaryFingerprint(const QList<SummaryChildInput> &children, SummaryLadderLevel level, qint64 target) {
    const QString separator = QStringLiteral("、");
    QString text = QStringLiteral("summary_ladder.v1|") + memberName(level) + QLatin1Char('|') + QString::number(target);
    // Child order counts: the same children in another order give another fingerprint. Whitespace
    // around a summary does not, because it is trimmed first.
    for (const SummaryChildInput &child : children) {
        text += QLatin1Char('|') + child.id + QLatin1Char(':') + child.summaryFingerprint + QLatin1Char(':') +
                TextRules::trim(child.summary) + QLatin1Char(':') + child.turn + QLatin1Char(':') +
                child.openThreads.join(separator) + QLatin1Char(':') + child.entityChanges.join(separator);
    }
    return storyContentHash(text);
}

QString chapterSummaryDependencyFingerprint(const std::optional<ChapterFactSnapshot> &snapshot, qint64 revision,
                                            const QString &contentHash) {
    // A snapshot without facts takes the fallback, since otherwise all such chapters would share
    // the hash of an empty text.
    if (snapshot && !snapshot->facts.isEmpty() && snapshot->isFreshFor(contentHash)) {
        // The separators are the six-character texts "\u001f" and "\u001e", not control
        // characters: that is how stored fingerprints were made.
        const QString fieldSeparator = QStringLiteral("\\u001f");
        QStringList rendered;
        for (const ChapterFact &fact : snapshot->facts) {
            QStringList signalList = fact.importanceSignals;
            // Sorts a copy, so the order in which signals were recorded does not affect the hash.
            std::sort(signalList.begin(), signalList.end());
            rendered.append(QStringList{toWire(fact.kind), TextRules::trim(fact.canonicalName),
                                        TextRules::trim(fact.statement), toWire(fact.certainty),
                                        signalList.join(QLatin1Char(','))}
                                .join(fieldSeparator));
        }
        // Makes the order of the facts irrelevant as well; a fact listed twice still counts twice.
        std::sort(rendered.begin(), rendered.end());
        return QStringLiteral("facts-v1:") + storyContentHash(rendered.join(QStringLiteral("\\u001e")));
    }
    return contentHash + QLatin1Char('#') + QString::number(revision);
}

} // namespace inkvale
