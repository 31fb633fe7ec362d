/*
 * Pins the pure functions behind layered summaries: target lengths, trimming to a budget, grouping
 * for fan-in, and the fingerprints of a summary node and of a chapter. The two helpers build
 * inputs with the fields the cases need and leave the rest at their defaults. Expected
 * fingerprints are spelled out as the exact text to be hashed, so a change of field order,
 * separator or trimming shows up as a failed comparison.
 */
#include "ai_test_support.h"

#include "features/ai/domain/summary_ladder.h"
#include "features/story/domain/story_content_hash.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

SummaryChildInput ladderChild(QString id, QString summary) {
    SummaryChildInput out;
    out.id = std::move(id);
    out.summary = std::move(summary);
    return out;
}

ChapterFact ladderFact(QString name, QString statement, QStringList signalList) {
    ChapterFact out;
    // The key copies the name before the next line moves from it; swapping the two lines would
    // leave the key with a moved-from string.
    out.localKey = name;
    out.canonicalName = std::move(name);
    out.statement = std::move(statement);
    out.importanceSignals = std::move(signalList);
    return out;
}

} // namespace

TEST(SummaryLadderTest, LevelSpecsAndEffectiveTargets) {
    EXPECT_EQ(summaryLevelSpecFor(SummaryLadderLevel::beat), (SummaryLevelSpec{400, 480}));
    EXPECT_EQ(summaryLevelSpecFor(SummaryLadderLevel::stage), (SummaryLevelSpec{800, 960}));
    EXPECT_EQ(summaryLevelSpecFor(SummaryLadderLevel::book), (SummaryLevelSpec{1200, 1440}));

    const SummaryLevelSpec stage = summaryLevelSpecFor(SummaryLadderLevel::stage);
    const struct {
        QList<SummaryChildInput> children;
        qint64 target;
    } cases[] = {
        {{ladderChild(QStringLiteral("a"), QString(600, u'字')), ladderChild(QStringLiteral("b"), QString(400, u'字'))}, 800},
        // Surrounding spaces do not count.
        {{ladderChild(QStringLiteral("a"), QStringLiteral("  ") + QString(500, u'字') + QStringLiteral("\n"))}, 400},
        {{ladderChild(QStringLiteral("a"), QString(100, u'字'))}, 150},
        {{}, 150},
        {{ladderChild(QStringLiteral("a"), QString(799, u'x'))}, 639},
    };
    for (const auto &c : cases) EXPECT_EQ(effectiveSummaryTarget(c.children, stage), c.target) << c.children.size();
}

TEST(SummaryLadderTest, TrimsToTheBudgetAtASentenceEnd) {
    const auto withEndAt = [](qsizetype end, QChar mark) {
        QString text(600, u'字');
        // The end is a count of characters, so the mark sits at index end - 1 and left(end) still
        // includes it.
        text[end - 1] = mark;
        return text;
    };
    // Outside the basic plane, so it takes two QChar units; after 479 characters it fills indexes
    // 479 and 480, and a cut at 480 would split it.
    const QString emoji = QStringLiteral("\U0001F600");
    // A mark at 200 or 300 is accepted as the cut, one at 100 is passed over for the hard cut at
    // 480. Trimming runs before the length check, so 483 raw characters that trim to 480 count as
    // uncut. It runs again after the cut: 470 characters and ten of the spaces fit into 480, and
    // the spaces are then dropped.
    const struct {
        const char *name;
        QString text;
        QString expected;
        bool cut;
    } cases[] = {
        {"fits", QStringLiteral("  ") + QString(480, u'字') + QStringLiteral(" "), QString(480, u'字'), false},
        {"sentence end at 300", withEndAt(300, u'。'), withEndAt(300, u'。').left(300), true},
        {"sentence end at 100 is too early", withEndAt(100, u'。'), withEndAt(100, u'。').left(480), true},
        {"full-width semicolon", withEndAt(200, u'；'), withEndAt(200, u'；').left(200), true},
        {"line feed, trimmed after the cut", withEndAt(200, u'\n'), QString(199, u'字'), true},
        {"a comma is no sentence end", withEndAt(300, u'，'), withEndAt(300, u'，').left(480), true},
        {"end past the limit", withEndAt(481, u'。'), withEndAt(481, u'。').left(480), true},
        // The hard cut never keeps half a pair.
        {"pair at the cut", QString(479, u'字') + emoji + QString(50, u'字'), QString(479, u'字'), true},
        {"spaces before the hard cut", QString(470, u'字') + QString(20, u' ') + QString(50, u'字'), QString(470, u'字'), true},
    };
    for (const auto &c : cases) {
        const auto [text, cut] = trimSummaryToBudget(c.text, 480);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(cut, c.cut) << c.name;
    }
}

TEST(SummaryLadderTest, FanInGroupsOfTen) {
    QList<int> items;
    for (int i = 0; i < 25; ++i) items.append(i);
    const auto groups = chunkForFanIn(items);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0], (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(groups[2], (QList<int>{20, 21, 22, 23, 24}));
    // Exactly ten items make one group, with no empty group after it.
    EXPECT_EQ(chunkForFanIn(items.mid(0, 10)).size(), 1);
    EXPECT_TRUE(chunkForFanIn(QList<int>()).isEmpty());
}

TEST(SummaryLadderTest, NodeFingerprintComposition) {
    SummaryChildInput first = ladderChild(QStringLiteral("c1"), QStringLiteral(" 林默入城。 "));
    first.summaryFingerprint = QStringLiteral("facts-v1:0a1b2c3d");
    // The spaces are deliberate: the turn goes into the hashed text untrimmed, while the summary
    // is trimmed.
    first.turn = QStringLiteral(" turn ");
    first.openThreads = {QStringLiteral("谁是内应"), QStringLiteral("旧约")};
    first.entityChanges = {QStringLiteral("character·林默：入城")};
    // The fields left empty still write their colons, giving "c2::离城:::", so values cannot slide
    // into a neighbouring field.
    const SummaryChildInput second = ladderChild(QStringLiteral("c2"), QStringLiteral("离城"));

    const QString fingerprint = computeSummaryFingerprint({first, second}, SummaryLadderLevel::stage, 800);
    EXPECT_EQ(fingerprint, storyContentHash(QStringLiteral("summary_ladder.v1|stage|800"
                                                           "|c1:facts-v1:0a1b2c3d:林默入城。: turn :谁是内应、旧约:character·林默：入城"
                                                           "|c2::离城:::")));
    EXPECT_EQ(fingerprint.size(), 8);

    // Differs in outer whitespace alone, which must not make a stored summary look outdated.
    SummaryChildInput respaced = first;
    respaced.summary = QStringLiteral("林默入城。\n");
    EXPECT_EQ(computeSummaryFingerprint({respaced, second}, SummaryLadderLevel::stage, 800), fingerprint);
    // Child order, target and level each count, so a change in one of them yields a new
    // fingerprint.
    EXPECT_NE(computeSummaryFingerprint({second, first}, SummaryLadderLevel::stage, 800), fingerprint);
    EXPECT_NE(computeSummaryFingerprint({first, second}, SummaryLadderLevel::stage, 801), fingerprint);
    EXPECT_NE(computeSummaryFingerprint({first, second}, SummaryLadderLevel::book, 800), fingerprint);
    EXPECT_EQ(computeSummaryFingerprint({}, SummaryLadderLevel::beat, 150),
              storyContentHash(QStringLiteral("summary_ladder.v1|beat|150")));
}

TEST(SummaryLadderTest, ChapterDependencyFingerprint) {
    ChapterFactSnapshot snapshot;
    snapshot.chapterId = QStringLiteral("c1");
    snapshot.sourceHash = QStringLiteral("abc");
    // Name and statement carry outer spaces and the signals are out of order, to show that the
    // hashed text trims the former and sorts the latter into "core,rule".
    ChapterFact rule = ladderFact(QStringLiteral(" 禁飞 "), QStringLiteral("城内禁飞 "), {QStringLiteral("rule"), QStringLiteral("core")});
    rule.kind = ChapterFactKind::worldRule;
    ChapterFact lin = ladderFact(QStringLiteral("林默"), QStringLiteral("入城"), {});
    lin.certainty = ChapterFactCertainty::characterClaim;
    snapshot.facts = {rule, lin};

    // The separators are literal six-character texts.
    const QString expected = QStringLiteral("facts-v1:") +
                             storyContentHash(QStringLiteral("character\\u001f林默\\u001f入城\\u001fcharacterClaim\\u001f"
                                                             "\\u001eworld_rule\\u001f禁飞\\u001f城内禁飞\\u001fobserved\\u001fcore,rule"));
    EXPECT_EQ(chapterSummaryDependencyFingerprint(snapshot, 4, QStringLiteral(" abc ")), expected);

    ChapterFactSnapshot reordered = snapshot;
    reordered.facts = {lin, rule};
    // A different number, 9 instead of 4, changes nothing while the snapshot's source hash
    // matches: the facts alone decide.
    EXPECT_EQ(chapterSummaryDependencyFingerprint(reordered, 9, QStringLiteral("abc")), expected);

    ChapterFactSnapshot empty = snapshot;
    empty.facts.clear();
    // The facts are used when the snapshot has some and its source hash equals the given one.
    // Otherwise the result is the given hash, "#" and the number, as here where "def" does not
    // match "abc"; no facts and no snapshot take the same path.
    EXPECT_EQ(chapterSummaryDependencyFingerprint(snapshot, 4, QStringLiteral("def")), QStringLiteral("def#4"));
    EXPECT_EQ(chapterSummaryDependencyFingerprint(empty, 4, QStringLiteral("abc")), QStringLiteral("abc#4"));
    EXPECT_EQ(chapterSummaryDependencyFingerprint(std::nullopt, 0, QString()), QStringLiteral("#0"));
}
