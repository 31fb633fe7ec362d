/*
 * Reads and writes foreshadowing entries as JSON payloads, scores how alike two texts are, and
 * uses that score to audit entries and to choose the one a text resolves. Reading is lenient:
 * missing or wrongly typed members become empty values or defaults instead of errors. Similarity
 * runs on texts stripped of whitespace and compares sets of neighbouring character pairs, which
 * needs no word boundaries. The audit combines chapter positions, entry states and thread lists
 * reported by a model into one ranked list. Merging a suggestion goes through the same lenient
 * readers, so an anchor counts as present only if it could be read back.
 */
#include "features/story/domain/foreshadowing.h"

#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <vector>
#include <cmath>

namespace inkvale {

namespace {

// A member that is a text, else nothing.
std::optional<QString> foreshadowingText(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

// Missing, wrongly typed and blank members all become an empty text, so callers need a single
// isEmpty check.
QString foreshadowingTrimmed(const Json &object, const char *key) {
    return TextRules::trim(foreshadowingText(object, key).value_or(QString()));
}

// A member that is a finite number, truncated toward zero; else nothing.
std::optional<qint64> foreshadowingNumber(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_integer()) return found->get<qint64>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // NaN and infinity have no integer value, and converting them would be undefined
        // behaviour, so they are turned away before the cast.
        if (!std::isfinite(value)) return std::nullopt;
        return static_cast<qint64>(std::trunc(value));
    }
    return std::nullopt;
}

// An absent value is written as an explicit null, which keeps the key in the object.
// foreshadowingNumber reads that null back as nothing.
Json foreshadowingOptionalInt(const std::optional<qint64> &value) { return value ? Json(*value) : Json(nullptr); }

// Whitespace inside the text goes too, not just at the ends, so "old key" and "oldkey" compare as
// equal.
QString foreshadowingNormalized(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!TextRules::isWhitespace(c.unicode())) result.append(c);
    }
    return result;
}

// The distinct pairs of neighbouring code units, sorted; a text of one unit is its own pair
// (marked apart from every real pair).
std::vector<quint64> foreshadowingBigrams(const QString &text) {
    std::vector<quint64> result;
    if (text.size() == 1) {
        // A real pair fills only the low 32 bits. Setting bit 32 therefore keeps a single unit
        // from ever equalling a pair.
        result.push_back((quint64(1) << 32) | text.at(0).unicode());
        return result;
    }
    // An empty text would give a size of -1, which turns into a huge number as size_t; the lower
    // bound of 0 prevents that.
    result.reserve(size_t(std::max<qsizetype>(text.size() - 1, 0)));
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        // The first unit takes the upper 16 bits and the second the lower ones, so order counts:
        // "ab" becomes 0x610062 and "ba" 0x620061.
        result.push_back((quint64(text.at(i).unicode()) << 16) | text.at(i + 1).unicode());
    }
    // Sorting has to come first, since std::unique drops only adjacent duplicates. The similarity
    // walk relies on the sorted order as well. "aaaa" ends up with one pair, not three.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// A text as the similarity compares it, made once for a text compared many times.
struct ForeshadowingComparable {
    // Must stay declared before the bigrams: members are initialised in declaration order, and the
    // bigrams are computed from this text.
    QString text;
    std::vector<quint64> bigrams;

    explicit ForeshadowingComparable(const QString &raw)
        : text(TextRules::trim(foreshadowingNormalized(raw))), bigrams(foreshadowingBigrams(text)) {}
};

// Gives a score from 0 to 1 and is symmetric in its arguments. Equality and containment are
// settled first; only other texts are compared by their pairs.
double foreshadowingComparableSimilarity(const ForeshadowingComparable &a, const ForeshadowingComparable &b) {
    const QString &left = a.text;
    const QString &right = b.text;
    // This has to precede the containment test, because every string contains the empty one. Two
    // empty texts score 0 rather than 1, so blank entries never match each other.
    if (left.isEmpty() || right.isEmpty()) return 0;
    if (left == right) return 1;
    if (left.contains(right) || right.contains(left)) {
        const double shorter = double(std::min(left.size(), right.size()));
        const double longer = double(std::max(left.size(), right.size()));
        // A contained text starts at 0.6 and gains with its share of the longer one. "ab" within
        // "abcd" gives 0.6 + 0.4 × 2/4 = 0.8.
        return 0.6 + 0.4 * (shorter / longer);
    }
    // Both lists are sorted and free of duplicates, so one parallel pass counts the common pairs:
    // the side with the smaller value advances, and on a match both do.
    qsizetype shared = 0;
    auto l = a.bigrams.begin();
    auto r = b.bigrams.begin();
    while (l != a.bigrams.end() && r != b.bigrams.end()) {
        if (*l < *r) {
            ++l;
        } else if (*r < *l) {
            ++r;
        } else {
            ++shared;
            ++l;
            ++r;
        }
    }
    // The size of the union, as shared pairs are counted in both lists. "abcd" and "abxd" share
    // only "ab" out of 3 + 3 pairs, so the score is 1 / 5 = 0.2.
    const qsizetype either = qsizetype(a.bigrams.size() + b.bigrams.size()) - shared;
    return either == 0 ? 0 : double(shared) / double(either);
}

// Title and summary are scored as one text. A thread that repeats the title is then contained in
// it and scores above 0.6, however long the summary is.
QString foreshadowingEntryText(const ForeshadowingEntry &entry) {
    return entry.title + QLatin1Char('\n') + entry.summary;
}

// Lower ranks come first in the audit result. A new kind needs its own case, or it shares the last
// rank.
int foreshadowingAuditRank(ForeshadowingAuditKind kind) {
    switch (kind) {
    case ForeshadowingAuditKind::overdue: return 0;
    case ForeshadowingAuditKind::chapterDeleted: return 1;
    case ForeshadowingAuditKind::modelResolvedButPlanted: return 2;
    case ForeshadowingAuditKind::duplicateThread: return 3;
    case ForeshadowingAuditKind::modelUnresolvedMissing: return 4;
    }
    return 4;
}

// The entry (any status) most similar to the thread text, when it scores enough; the first
// of equal scores wins.
const ForeshadowingEntry *foreshadowingBestMatch(const QList<ForeshadowingEntry> &entries,
                                                 const std::vector<ForeshadowingComparable> &texts, const QString &thread) {
    // The texts must be parallel to the entries, with the same length and order, because both are
    // read with the same index.
    const ForeshadowingComparable threadText(thread);
    const ForeshadowingEntry *best = nullptr;
    double bestScore = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ForeshadowingEntry &entry = entries.at(i);
        const double score = foreshadowingComparableSimilarity(texts.at(size_t(i)), threadText);
        // The strict comparison keeps the earlier of two equal scores. Starting from 0 also means
        // an entry with no similarity at all is never chosen.
        if (score > bestScore) {
            bestScore = score;
            best = &entry;
        }
    }
    return best && bestScore >= foreshadowingThreadMatchScore ? best : nullptr;
}

// Writes the same five keys as ForeshadowingAnchor::toJson. The paragraph stays null because the
// evidence read by the merge supplies only offsets.
Json foreshadowingAnchorObject(const QString &chapterId, const std::optional<qint64> &start,
                               const std::optional<qint64> &end, const QString &excerpt) {
    Json anchor = Json::object();
    anchor["chapterId"] = json::string(chapterId);
    anchor["paragraphIndex"] = nullptr;
    anchor["startOffset"] = foreshadowingOptionalInt(start);
    anchor["endOffset"] = foreshadowingOptionalInt(end);
    anchor["excerpt"] = json::string(excerpt);
    return anchor;
}

// A missing member and a payload that is no object both give null, which
// ForeshadowingAnchor::fromJson then turns into no anchor.
Json foreshadowingMember(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? Json(nullptr) : *found;
}

} // namespace

QString toStorage(ForeshadowingStatus status) {
    switch (status) {
    case ForeshadowingStatus::planted: return QStringLiteral("planted");
    case ForeshadowingStatus::paidOff: return QStringLiteral("paid_off");
    case ForeshadowingStatus::abandoned: return QStringLiteral("abandoned");
    }
    return QStringLiteral("planted");
}

QString toStorage(ForeshadowingImportance importance) {
    switch (importance) {
    case ForeshadowingImportance::main: return QStringLiteral("main");
    case ForeshadowingImportance::sub: return QStringLiteral("sub");
    case ForeshadowingImportance::flavor: return QStringLiteral("flavor");
    }
    return QStringLiteral("sub");
}

// The comparison goes through toStorage, so reader and writer cannot drift apart in their words.
// An absent value equals none of them and ends as planted.
ForeshadowingStatus foreshadowingStatusFromStorage(const std::optional<QString> &value) {
    for (const auto status : {ForeshadowingStatus::planted, ForeshadowingStatus::paidOff, ForeshadowingStatus::abandoned}) {
        if (value == toStorage(status)) return status;
    }
    // "resolved" is accepted when reading but never written by toStorage, so such an entry is
    // stored as "paid_off" once it is saved again.
    if (value == QStringLiteral("resolved")) return ForeshadowingStatus::paidOff;
    return ForeshadowingStatus::planted;
}

// Missing and unknown words count as sub, the same default that the merge below fills in.
ForeshadowingImportance foreshadowingImportanceFromStorage(const std::optional<QString> &value) {
    for (const auto importance :
         {ForeshadowingImportance::main, ForeshadowingImportance::sub, ForeshadowingImportance::flavor}) {
        if (value == toStorage(importance)) return importance;
    }
    return ForeshadowingImportance::sub;
}

std::optional<ForeshadowingAnchor> ForeshadowingAnchor::fromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    ForeshadowingAnchor anchor;
    anchor.chapterId = foreshadowingTrimmed(value, "chapterId");
    // The chapter is the one required part; without it there is no anchor. Paragraph, offsets and
    // excerpt may each be absent, so users of an anchor have to check them.
    if (anchor.chapterId.isEmpty()) return std::nullopt;
    anchor.paragraphIndex = foreshadowingNumber(value, "paragraphIndex");
    anchor.startOffset = foreshadowingNumber(value, "startOffset");
    anchor.endOffset = foreshadowingNumber(value, "endOffset");
    anchor.excerpt = foreshadowingTrimmed(value, "excerpt");
    return anchor;
}

Json ForeshadowingAnchor::toJson() const {
    Json result = Json::object();
    result["chapterId"] = json::string(chapterId);
    result["paragraphIndex"] = foreshadowingOptionalInt(paragraphIndex);
    result["startOffset"] = foreshadowingOptionalInt(startOffset);
    result["endOffset"] = foreshadowingOptionalInt(endOffset);
    result["excerpt"] = json::string(excerpt);
    return result;
}

// Identity, title and summary come from the arguments and the rest from the payload. A payload
// that is not an object still yields a usable entry: planted, sub, without anchors and of manual
// origin.
ForeshadowingEntry ForeshadowingEntry::fromBlock(const Json &payload, const QString &blockId, const QString &workId,
                                                 const QString &title, const QString &summary) {
    ForeshadowingEntry entry;
    entry.id = blockId;
    entry.workId = workId;
    entry.title = title;
    entry.summary = summary;
    entry.plant = ForeshadowingAnchor::fromJson(foreshadowingMember(payload, "plant"));
    entry.payoff = ForeshadowingAnchor::fromJson(foreshadowingMember(payload, "payoff"));
    entry.status = foreshadowingStatusFromStorage(foreshadowingText(payload, "status"));
    entry.importance = foreshadowingImportanceFromStorage(foreshadowingText(payload, "importance"));
    entry.thread = foreshadowingTrimmed(payload, "thread");
    entry.payoffHint = foreshadowingTrimmed(payload, "payoffHint");
    entry.abandonedReason = foreshadowingTrimmed(payload, "abandonedReason");
    entry.relatedCharacter = foreshadowingTrimmed(payload, "relatedCharacter");
    const std::optional<QString> origin = foreshadowingText(payload, "origin");
    // The default applies only when the origin is missing or not a text. A blank origin that is
    // present stays blank after trimming.
    entry.origin = TextRules::trim(origin.value_or(QStringLiteral("manual")));
    return entry;
}

// The id, work id, title and summary are left out, so the caller has to store them beside the
// payload. The version is always written but not consulted by fromBlock.
Json ForeshadowingEntry::toPayload() const {
    Json result = Json::object();
    result["schemaVersion"] = 2;
    result["status"] = json::string(toStorage(status));
    result["importance"] = json::string(toStorage(importance));
    result["thread"] = json::string(thread);
    result["payoffHint"] = json::string(payoffHint);
    result["abandonedReason"] = json::string(abandonedReason);
    result["relatedCharacter"] = json::string(relatedCharacter);
    result["origin"] = json::string(origin);
    result["plant"] = plant ? plant->toJson() : Json(nullptr);
    result["payoff"] = payoff ? payoff->toJson() : Json(nullptr);
    return result;
}

// An absent argument keeps the old value. The reason can thus be cleared by passing an empty text,
// whereas a payoff can be replaced here but not removed.
ForeshadowingEntry ForeshadowingEntry::copyWith(ForeshadowingStatus newStatus,
                                                std::optional<QString> newAbandonedReason,
                                                std::optional<ForeshadowingAnchor> newPayoff) const {
    ForeshadowingEntry copy = *this;
    copy.status = newStatus;
    if (newAbandonedReason) copy.abandonedReason = std::move(*newAbandonedReason);
    if (newPayoff) copy.payoff = std::move(newPayoff);
    return copy;
}

// The limit counts UTF-16 code units after trimming. A longer text is cut at 30 units without an
// ellipsis, or at 29 if the thirtieth is the first half of a surrogate pair.
QString ForeshadowingDraft::resolvedTitle() const {
    constexpr qsizetype limit = 30;
    const QString trimmed = TextRules::trim(description);
    if (trimmed.size() <= limit) return trimmed;
    // Never leave half of a surrogate pair at the end.
    const qsizetype cut = trimmed.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return trimmed.left(cut);
}

// Prepares both texts on every call. For many comparisons against the same texts, prepare them
// once as the audit does.
double foreshadowingSimilarity(const QString &a, const QString &b) {
    return foreshadowingComparableSimilarity(ForeshadowingComparable(a), ForeshadowingComparable(b));
}

QList<ForeshadowingAuditItem> auditForeshadowings(const QHash<QString, qint64> &chapterPositions,
                                                  const QList<ForeshadowingEntry> &entries,
                                                  const QStringList &resolvedThreads,
                                                  const QStringList &unresolvedThreads) {
    qint64 latest = 0;
    bool anyChapter = false;
    for (auto it = chapterPositions.constBegin(); it != chapterPositions.constEnd(); ++it) {
        // The first position is taken as it is, so the maximum is right even if all positions are
        // negative. With no chapters it stays 0, which has no effect, as every anchored entry is
        // then reported as deleted.
        latest = anyChapter ? std::max(latest, it.value()) : it.value();
        anyChapter = true;
    }

    QList<ForeshadowingAuditItem> items;
    for (const ForeshadowingEntry &entry : entries) {
        // Without a plant there is no chapter to check. Such an entry still takes part in the
        // thread matching and the duplicate count below.
        if (!entry.plant) continue;
        const auto position = chapterPositions.constFind(entry.plant->chapterId);
        if (position == chapterPositions.constEnd()) {
            // Reported for any status, also for entries already paid off or abandoned. Because the
            // overdue test is the else branch, an entry gets at most one of these two items.
            items << ForeshadowingAuditItem{ForeshadowingAuditKind::chapterDeleted, entry.title, 0, {}, {}};
        } else if (entry.status == ForeshadowingStatus::planted && latest - *position >= foreshadowingOverdueDistance) {
            // Carries the distance in positions: planted at 10 with the latest chapter at 40 gives
            // 30.
            items << ForeshadowingAuditItem{ForeshadowingAuditKind::overdue, entry.title, latest - *position, {}, {}};
        }
    }

    // Each entry's text is made comparable once for all the model's threads.
    std::vector<ForeshadowingComparable> texts;
    // Preparing the texts is skipped when there are no threads, in which case neither loop below
    // reads them.
    if (!unresolvedThreads.isEmpty() || !resolvedThreads.isEmpty()) {
        texts.reserve(size_t(entries.size()));
        for (const ForeshadowingEntry &entry : entries) texts.emplace_back(foreshadowingEntryText(entry));
    }
    for (const QString &thread : unresolvedThreads) {
        const QString text = TextRules::trim(thread);
        // An entry of any status is enough to count the thread as known, so a paid-off one also
        // suppresses the item.
        if (text.isEmpty() || foreshadowingBestMatch(entries, texts, text)) continue;
        items << ForeshadowingAuditItem{ForeshadowingAuditKind::modelUnresolvedMissing, {}, 0, {}, text};
    }
    for (const QString &thread : resolvedThreads) {
        const QString text = TextRules::trim(thread);
        if (text.isEmpty()) continue;
        const ForeshadowingEntry *match = foreshadowingBestMatch(entries, texts, text);
        // Only the single best match is looked at. If that one is already paid off, nothing is
        // reported, even when a planted entry scored slightly lower.
        if (match && match->status == ForeshadowingStatus::planted) {
            items << ForeshadowingAuditItem{ForeshadowingAuditKind::modelResolvedButPlanted, match->title, 0, {}, text};
        }
    }

    // QHash has no defined iteration order, so this list remembers the order in which threads
    // first appear and makes the result repeatable.
    QStringList threads;
    QHash<QString, qint64> counts;
    for (const ForeshadowingEntry &entry : entries) {
        if (entry.status != ForeshadowingStatus::planted) continue;
        const QString thread = TextRules::trim(entry.thread);
        if (thread.isEmpty()) continue;
        // Has to be tested before the increment, since operator[] inserts the missing key.
        if (!counts.contains(thread)) threads << thread;
        ++counts[thread];
    }
    for (const QString &thread : threads) {
        const qint64 count = counts.value(thread);
        // Threads are grouped by exact trimmed text, not by similarity. Three planted entries on
        // one thread give one item with a count of 3.
        if (count >= 2) items << ForeshadowingAuditItem{ForeshadowingAuditKind::duplicateThread, {}, count, thread, {}};
    }

    // The sort must be stable so that items of one kind keep the order in which they were found.
    std::stable_sort(items.begin(), items.end(), [](const ForeshadowingAuditItem &a, const ForeshadowingAuditItem &b) {
        return foreshadowingAuditRank(a.kind) < foreshadowingAuditRank(b.kind);
    });
    return items;
}

// Prefers giving no answer to guessing: the result is empty if no entry is planted, the best score
// is too low, or the runner-up is too close.
std::optional<ForeshadowingEntry> pickForeshadowingForResolution(const QList<ForeshadowingEntry> &entries,
                                                                 const QString &text, const QString &chapterId) {
    struct Candidate {
        // Points into the caller's list, which stays unchanged during the call; the result is
        // returned as a copy.
        const ForeshadowingEntry *entry;
        double score;
        bool sameChapter;
    };
    QList<Candidate> candidates;
    for (const ForeshadowingEntry &entry : entries) {
        if (entry.status != ForeshadowingStatus::planted) continue;
        const bool sameChapter = entry.plant && entry.plant->chapterId == chapterId;
        candidates << Candidate{&entry, foreshadowingSimilarity(foreshadowingEntryText(entry), text), sameChapter};
    }
    if (candidates.isEmpty()) return std::nullopt;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        // The chapter outweighs the score: a planted entry from this chapter with 0.3 sorts ahead
        // of one from elsewhere with 0.9.
        if (a.sameChapter != b.sameChapter) return a.sameChapter;
        return a.score > b.score;
    });
    const Candidate &best = candidates.first();
    // Applies to the first candidate only. A weak one from the same chapter ends the search, with
    // no fallback to a stronger one from another chapter.
    if (best.score < foreshadowingResolutionMinScore) return std::nullopt;
    // The runner-up of the best one's group, if any, follows it directly after sorting.
    if (candidates.size() > 1 && candidates.at(1).sameChapter == best.sameChapter &&
        best.score - candidates.at(1).score < foreshadowingResolutionMinLead) {
        return std::nullopt;
    }
    return *best.entry;
}

Json mergeForeshadowingSuggestionPayload(const Json &evidence, const Json &existingPayload, const QString &chapterId,
                                         const Json &suggestionPayload) {
    // Starting from a copy keeps members this function does not know about.
    Json result = existingPayload.is_object() ? existingPayload : Json::object();
    for (const char *key : {"thread", "payoffHint", "relatedCharacter", "abandonedReason", "importance"}) {
        const QString value = foreshadowingTrimmed(suggestionPayload, key);
        // Blank suggestions leave the existing value alone, so a suggestion can change these texts
        // but not clear them.
        if (!value.isEmpty()) result[key] = json::string(value);
    }
    const ForeshadowingStatus status = foreshadowingStatusFromStorage(foreshadowingText(suggestionPayload, "status"));
    // Unlike the texts above, the status is written every time, and a suggestion without a known
    // status sets planted.
    result["status"] = json::string(toStorage(status));
    if (!result.contains("importance")) result["importance"] = "sub";
    if (!result.contains("origin")) result["origin"] = "ai";
    result["schemaVersion"] = 2;

    QString chapter = foreshadowingTrimmed(evidence, "sourceId");
    // The chapter named by the evidence takes precedence; the argument only fills in when it is
    // blank.
    if (chapter.isEmpty()) chapter = TextRules::trim(chapterId);
    const std::optional<qint64> start = foreshadowingNumber(evidence, "startOffset");
    const std::optional<qint64> end = foreshadowingNumber(evidence, "endOffset");
    const QString excerpt = foreshadowingTrimmed(evidence, "excerptSummary");

    // A readable plant is never replaced. A new one needs a chapter and both offsets, so evidence
    // without a position creates none.
    if (!ForeshadowingAnchor::fromJson(foreshadowingMember(result, "plant")) && !chapter.isEmpty() && start && end) {
        result["plant"] = foreshadowingAnchorObject(chapter, start, end, excerpt);
    }
    if (status == ForeshadowingStatus::paidOff && !ForeshadowingAnchor::fromJson(foreshadowingMember(result, "payoff"))) {
        QString payoffChapter = foreshadowingTrimmed(suggestionPayload, "resolvedChapterId");
        if (payoffChapter.isEmpty()) payoffChapter = chapter;
        // Unlike a plant, a payoff needs only a chapter, and its offsets may be null.
        if (!payoffChapter.isEmpty()) result["payoff"] = foreshadowingAnchorObject(payoffChapter, start, end, excerpt);
    }
    return result;
}

} // namespace inkvale
