/*
 * Holds the output schema text to a golden file, then parses its JSON part and compares that with
 * the skeleton.
 */
#include "ai_test_support.h"

#include "features/ai/domain/chapter_analysis_output_schema.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace inkvale;

TEST(ChapterAnalysisOutputSchemaTest, MatchesTheGoldenTextToTheCharacter) {
    QFile golden(QStringLiteral(INKVALE_AI_GOLDEN_DIR "/chapter_analysis_schema.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    const QString expected = QString::fromUtf8(golden.readAll());
    const QString &text = ChapterAnalysisOutputSchema::text();
    EXPECT_EQ(text, expected);

    // Below the instruction line and the empty line, the skeleton is valid JSON in member order.
    const qsizetype start = text.indexOf(QStringLiteral("\n\n"));
    // indexOf gives -1 when no empty line is found; start + 2 would then be 1 and parsing would
    // begin inside the instruction line.
    ASSERT_GT(start, 0);
    const Json parsed = json::parse(text.mid(start + 2));
    EXPECT_EQ(parsed, ChapterAnalysisOutputSchema::skeleton());
    EXPECT_EQ(json::dump(parsed), json::dump(ChapterAnalysisOutputSchema::skeleton()));
}
