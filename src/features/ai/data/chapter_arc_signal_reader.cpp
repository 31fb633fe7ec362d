/*
 * Converts stored chapter cards into arc signals. The collector reads the chapters and cards of a
 * work, pairs them by chapter id and passes each pair to the converter, which yields nothing
 * unless the card is fresh for the chapter's content hash.
 */
#include "features/ai/data/chapter_arc_signal_reader.h"

#include "features/story/data/story_repository.h"
#include "shared/data/json_support.h"

namespace inkvale {

namespace {

// A missing key, null, 1 or "true" all read as false, without throwing.
bool cardFlag(const Json &flags, const char *key) {
    const auto found = flags.find(key);
    return found != flags.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

std::optional<ChapterArcSignal> chapterArcSignalFromCard(const StoryChapter &chapter,
                                                         const std::optional<StoryChapterCard> &card) {
    // Has to come first: the lines below dereference card with no further check.
    if (!StoryRepository::chapterCardIsFresh(card, chapter.contentHash)) return std::nullopt;
    const std::optional<Json> decoded = json::tryParse(card->signalsJson);
    // Unreadable signals do not discard the card; the result keeps its title and function, with
    // the flags false.
    const Json flags = decoded && decoded->is_object() ? *decoded : Json::object();
    ChapterArcSignal signal;
    signal.chapterId = chapter.id;
    signal.endChapter = int(chapter.sortOrder + 1);
    signal.title = chapter.title;
    signal.function = card->functionKind;
    signal.goalAdvanced = cardFlag(flags, "goalAdvanced");
    signal.goalResolved = cardFlag(flags, "goalResolved");
    signal.locationShift = cardFlag(flags, "locationShift");
    signal.timeShift = cardFlag(flags, "timeShift");
    signal.povShift = cardFlag(flags, "povShift");
    signal.relationshipTurn = cardFlag(flags, "relationshipTurn");
    signal.powerChange = cardFlag(flags, "powerChange");
    signal.mysteryPaidOff = cardFlag(flags, "mysteryPaidOff");
    signal.tensionReset = cardFlag(flags, "tensionReset");
    return signal;
}

QCoro::Task<QHash<int, ChapterArcSignal>> collectChapterArcSignals(StoryRepository &repository, QString workId) {
    const QList<StoryChapter> chapters = co_await repository.listChapters(workId);
    const QList<StoryChapterCard> cards = co_await repository.listChapterCards(workId);
    // Indexed once, so each chapter finds its card without a scan. If two cards name the same
    // chapter, the later one in the list replaces the earlier.
    QHash<QString, StoryChapterCard> cardsByChapter;
    for (const StoryChapterCard &card : cards) cardsByChapter.insert(card.chapterId, card);
    QHash<int, ChapterArcSignal> signalsByNumber;
    for (const StoryChapter &chapter : chapters) {
        const auto card = cardsByChapter.constFind(chapter.id);
        const std::optional<ChapterArcSignal> signal = chapterArcSignalFromCard(
            chapter, card == cardsByChapter.constEnd() ? std::nullopt : std::optional<StoryChapterCard>(*card));
        // Chapters without a usable card leave a gap: with fresh cards for 1 and 3 only, key 2 is
        // absent, so callers must not expect consecutive numbers.
        if (signal) signalsByNumber.insert(signal->endChapter, *signal);
    }
    co_return signalsByNumber;
}

} // namespace inkvale
