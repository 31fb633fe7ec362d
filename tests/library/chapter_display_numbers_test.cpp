/*
 * Checks that chapter numbers count only ordinary chapters, with a preface shown as 0 and an index
 * past the end also giving 0.
 */
#include "features/library/domain/chapter_display_numbers.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(ChapterDisplayNumbersTest, PrefacesTakeNoNumber) {
    QList<PlumetChapter> chapters;
    for (const auto &[id, kind] : {std::pair{"a", PlumetChapterKind::chapter}, std::pair{"p", PlumetChapterKind::preface},
                                   std::pair{"b", PlumetChapterKind::chapter}}) {
        PlumetChapter chapter;
        chapter.id = QString::fromLatin1(id);
        chapter.sortOrder = chapters.size();
        chapter.kind = kind;
        chapters << chapter;
    }
    // The list is chapter, preface, chapter, so the preface at index 1 leaves no gap and index 2
    // gets number 2.
    EXPECT_EQ(chapterDisplayNumber(chapters, 0), 1);
    EXPECT_EQ(chapterDisplayNumber(chapters, 1), 0);
    EXPECT_EQ(chapterDisplayNumber(chapters, 2), 2);
    EXPECT_EQ(chapterDisplayNumber(chapters, 3), 0);
    EXPECT_EQ(chapterDisplayNumbers(chapters), (QList<int>{1, 0, 2}));
}
