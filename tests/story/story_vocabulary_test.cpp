/*
 * Pins the small text rules of the story domain by fixed examples: content hashes, stored enum
 * names, chapter numbering, text length, draft tidying and work tags. The functions are called
 * directly, without a database or fixture, so the tests share no state and can run in any order.
 * Many cases are odd input such as lone surrogates, unknown names or broken JSON, where the rule
 * is to fall back to a defined result and not to throw.
 */
#include "features/story/domain/chapter_draft_write.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/story_enumerations.h"
#include "features/story/domain/story_text_length.h"
#include "features/story/domain/work_config_tags.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(StoryContentHashTest, Fnv1aVectors) {
    const struct {
        QString text;
        const char *hash;
    } cases[] = {
        {QString(), "811c9dc5"},
        {QStringLiteral("a"), "e40c292c"},
        {QStringLiteral("Hello"), "f55c314b"},
        {QStringLiteral("你好"), "d7bc7166"},
        {QStringLiteral("😀"), "cb31c4b8"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(storyContentHash(c.text), QLatin1String(c.hash)) << c.text.toStdString();
        // The two functions that return the hash as a number must agree; the line above ties the
        // text form to fixed values.
        EXPECT_EQ(fnv1a32(c.text), storyContentHashValue(c.text));
    }
    // Leading zeros are kept: eight digits always.
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(storyContentHash(QString::number(i)).size(), 8);
}

// Half a surrogate pair has no valid UTF-8 form and is written out as U+FFFD. Hashing it as that
// character keeps the hash of the text in memory equal to the hash of the same text read back.
TEST(StoryContentHashTest, LoneSurrogatesHashAsTheyAreWritten) {
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QString written = QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b");
    EXPECT_EQ(storyContentHash(lone), QStringLiteral("b94649b3"));
    EXPECT_EQ(storyContentHash(lone), storyContentHash(written));
    EXPECT_EQ(storyContentHash(QString(QChar(0xDC00))), storyContentHash(QString(QChar(0xFFFD))));
    // A proper pair is hashed as its two units.
    EXPECT_NE(storyContentHash(QStringLiteral("😀")), storyContentHash(QString(2, QChar(0xFFFD))));
}

TEST(StoryEnumerationsTest, StorageNamesAndDefaults) {
    EXPECT_EQ(chapterNumberStyleFromStorage(QString()), ChapterNumberStyle::chapterArabic);
    EXPECT_EQ(chapterNumberStyleFromStorage(QStringLiteral("hui-cn")), ChapterNumberStyle::huiCn);
    // Names are matched by exact case, and one that is not known falls back to chapterArabic, as
    // the empty name does.
    EXPECT_EQ(chapterNumberStyleFromStorage(QStringLiteral("HUI-CN")), ChapterNumberStyle::chapterArabic);
    // The styles are listed by hand, so a new one is covered once it is added here.
    for (const auto style : {ChapterNumberStyle::chapterArabic, ChapterNumberStyle::chapterCn, ChapterNumberStyle::huiArabic,
                             ChapterNumberStyle::huiCn, ChapterNumberStyle::keArabic, ChapterNumberStyle::keCn}) {
        EXPECT_EQ(chapterNumberStyleFromStorage(toStorage(style)), style);
    }
    EXPECT_EQ(toWire(PlumetRemoteWorkKind::mediumShort), QStringLiteral("mediumShort"));
    EXPECT_EQ(plumetRemoteWorkKindFromWire(QStringLiteral("ebook")), PlumetRemoteWorkKind::ebook);
    // An unknown kind is read as a novel and does not fail.
    EXPECT_EQ(plumetRemoteWorkKindFromWire(QStringLiteral("poem")), PlumetRemoteWorkKind::novel);
    EXPECT_EQ(toWire(StoryEvidenceKind::chapterRange), QStringLiteral("chapterRange"));
    // enumText puts the type's name before the value, where toWire gives the bare value.
    EXPECT_EQ(enumText(ChapterAnalysisState::insufficient), QStringLiteral("ChapterAnalysisState.insufficient"));
    // Fixes the position in the enum: a state inserted ahead of this one would shift it and fail
    // here.
    EXPECT_EQ(static_cast<int>(ChapterAnalysisState::analyzing), 4);
    EXPECT_EQ(enumText(PlumetDesignSurface::rhythmOnly), QStringLiteral("PlumetDesignSurface.rhythmOnly"));
    EXPECT_EQ(enumText(ChapterNumberStyle::keCn), QStringLiteral("ChapterNumberStyle.keCn"));
}

TEST(ChapterNumberingTest, CountsBodyChaptersOnly) {
    const auto numbering = ChapterNumbering::fromRows({
        {QStringLiteral("p"), 0, QStringLiteral("preface")},
        {QStringLiteral("c1"), 1, QStringLiteral("chapter")},
        {QStringLiteral("c2"), 2, QStringLiteral("chapter")},
        {QStringLiteral("a"), 3, QStringLiteral("appendix")},
    });
    // Storage numbers run one above the row's sort order: c1 has order 1, is asked for as 2, and
    // is shown as chapter 1 because the preface takes no number. Zero means no number, for the
    // preface at 1 and for 99, where there is no row.
    EXPECT_EQ(numbering.displayNumberOfStorage(2), 1);
    EXPECT_EQ(numbering.displayNumberOfStorage(3), 2);
    EXPECT_EQ(numbering.displayNumberOfStorage(1), 0);
    EXPECT_EQ(numbering.displayNumberOfStorage(99), 0);
    EXPECT_EQ(numbering.displayNumberOfId(QStringLiteral("c2")), 2);
    // By id the two cases are told apart: a row that exists but is not numbered gives nullopt, and
    // an id that is not there gives 0.
    EXPECT_EQ(numbering.displayNumberOfId(QStringLiteral("p")), std::nullopt);
    EXPECT_EQ(numbering.displayNumberOfId(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(numbering.displayNumberOfId(QStringLiteral("gone")), 0);
    // Storage 1 to 4 takes in preface, c1, c2 and appendix, and shrinks to the numbered ones, 1 to
    // 2. A range without a body chapter has no display range.
    EXPECT_EQ(numbering.displayRangeOfStorage(1, 4), (ChapterDisplayRange{1, 2}));
    EXPECT_EQ(numbering.displayRangeOfStorage(3, 3), (ChapterDisplayRange{2, 2}));
    EXPECT_EQ(numbering.displayRangeOfStorage(1, 1), std::nullopt);
    // Only the exact kind name counts as a body chapter.
    const auto odd = ChapterNumbering::fromRows({{QStringLiteral("x"), 0, QStringLiteral("Chapter")}});
    EXPECT_EQ(odd.displayNumberOfId(QStringLiteral("x")), std::nullopt);
}

// A run of letters and digits counts as one unit, while an ideograph, kana or Hangul syllable
// counts as one by itself. "AI 写作基础规范" is one run plus six characters, so 7. Spaces and
// punctuation count nothing, and accented letters do not break a run.
TEST(StoryTextLengthTest, CountsUnits) {
    const struct {
        QString text;
        int units;
    } cases[] = {
        {QStringLiteral("AI 写作基础规范"), 7},
        {QStringLiteral("Hello world"), 2},
        {QStringLiteral("abc123"), 1},
        {QStringLiteral("café"), 1},
        {QStringLiteral("naïve"), 1},
        {QStringLiteral("，。！ ..."), 0},
        {QStringLiteral("𠀀a"), 1},                           // astral ideograph: no unit
        {QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd"), 2}, // a lone surrogate ends the run
        {QStringLiteral("ひらがな한국"), 6},
        {QString(), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(StoryTextLength::count(c.text), c.units) << c.text.toStdString();
}

TEST(StoryTextLengthTest, CutsForPrompts) {
    const QString chinese(300, QChar(0x4E2D));
    // The default limit is 200 units, and each of these characters is one.
    EXPECT_EQ(StoryTextLength::forPrompt(chinese), QString(200, QChar(0x4E2D)));
    EXPECT_EQ(StoryTextLength::forPrompt(chinese, 0), QString());
    // The second word would exceed the limit, and the space before it is dropped with it.
    EXPECT_EQ(StoryTextLength::forPrompt(QStringLiteral("ab cd"), 1), QStringLiteral("ab"));
    // Punctuation is free, but no more than 500 code points are kept.
    const QString dots(800, QLatin1Char('.'));
    EXPECT_EQ(StoryTextLength::forPrompt(dots).size(), 500);
    // A surrogate pair is one code point and never split.
    const QString emoji = QStringLiteral("😀😀😀");
    // The 600 emoji are cut to 500 code points, which is 1000 UTF-16 units. They use up no length
    // units, or the cut would have come at 200.
    EXPECT_EQ(StoryTextLength::forPrompt(emoji.repeated(200)).size(), 1000);
}

// A code fence is taken off when the draft starts with it, with or without a language word and
// even when no line break follows; a fence in the middle stays. Longer runs of line breaks then
// shrink to one empty line, and blank edges are trimmed.
TEST(ChapterDraftWriteTest, NormalisesAndMerges) {
    const struct {
        QString draft;
        QString normalized;
    } cases[] = {
        {QStringLiteral("```markdown\n第一段\n\n\n\n第二段\n```"), QStringLiteral("第一段\n\n第二段")},
        {QStringLiteral("  ```\nplain\n```  "), QStringLiteral("plain")},
        {QStringLiteral("```md第一段```"), QStringLiteral("第一段")},
        {QStringLiteral("text with ``` inside"), QStringLiteral("text with ``` inside")},
        {QStringLiteral("a\n\n\nb\n\n\n\n\nc"), QStringLiteral("a\n\nb\n\nc")},
        {QStringLiteral("```\n\n\n\nx\n```"), QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(normalizeChapterDraftText(c.draft), c.normalized) << c.draft.toStdString();
    }
    // The new draft comes first and the existing text second. Both are trimmed where they meet and
    // joined by one empty line.
    EXPECT_EQ(mergeChapterDraft(QStringLiteral(" B"), QStringLiteral("A "), ChapterDraftWriteMode::append),
              QStringLiteral("A\n\nB"));
    // Existing text of nothing but spaces counts as none, so the result does not open with an
    // empty line.
    EXPECT_EQ(mergeChapterDraft(QStringLiteral("B"), QStringLiteral("   "), ChapterDraftWriteMode::append),
              QStringLiteral("B"));
    EXPECT_EQ(mergeChapterDraft(QStringLiteral("B"), QStringLiteral("A"), ChapterDraftWriteMode::replace),
              QStringLiteral("B"));
}

TEST(WorkConfigTagsTest, DecodesAndExtracts) {
    // Entries that are not strings are skipped one by one and the rest keep their order. A value
    // that is not an array, or cannot be parsed, gives an empty list.
    EXPECT_EQ(decodeWorkTags(QStringLiteral("[\"a\",1,null,\"type:都市\",{\"x\":1}]")),
              (QStringList{QStringLiteral("a"), QStringLiteral("type:都市")}));
    EXPECT_TRUE(decodeWorkTags(QStringLiteral("{\"a\":1}")).isEmpty());
    EXPECT_TRUE(decodeWorkTags(QStringLiteral("[broken")).isEmpty());
    EXPECT_TRUE(decodeWorkTags(QString()).isEmpty());

    const QStringList tags{QStringLiteral("type:   "), QStringLiteral("type: 悬疑 "), QStringLiteral("type:科幻"),
                           WorkConfigTags::autoChapterNumbering,
                           WorkConfigTags::chapterNumberStylePrefix + QStringLiteral("hui-cn")};
    // The first tag with a value wins: "type:   " is blank after trimming and passed over, "type:
    // 悬疑 " is trimmed and returned, and the later one is not reached.
    EXPECT_EQ(extractTaggedValue(tags, WorkConfigTags::typePrefix), QStringLiteral("悬疑"));
    EXPECT_EQ(extractTaggedValue(tags, WorkConfigTags::chapterNumberStylePrefix), QStringLiteral("hui-cn"));
    EXPECT_EQ(extractTaggedValue(tags, WorkConfigTags::estimatedWordsPrefix), std::nullopt);
}
