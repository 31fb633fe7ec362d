/*
 * Runs the limiter in two ways: its static limit() on plain strings, then limiter objects attached
 * to a line edit and a plain text edit. limit() takes the text before and after an edit and a
 * maximum, and the table compares the text, caret and changed flag it returns.
 */
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_input_limiter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(SharedInputLimiterTest, OnlyWhatFitsOfAnInsertionGoesIn) {
    // The family is several emoji held together by joiners, so its size() is more than 1 while it
    // counts as one character against the cap.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    struct Case {
        const char *name;
        QString before;
        QString after;
        qsizetype max;
        QString text;
        qsizetype caret;
    };
    // XYZ pasted between a and b under a cap of 4 has room for two characters: Z is dropped, b
    // stays and the caret lands at 3, behind the Y.
    const std::vector<Case> cases = {
        {"within the cap", QStringLiteral("ab"), QStringLiteral("abc"), 3, QStringLiteral("abc"), -1},
        {"typed past the end", QStringLiteral("abc"), QStringLiteral("abcd"), 3, QStringLiteral("abc"), 3},
        {"pasted in the middle", QStringLiteral("ab"), QStringLiteral("aXYZb"), 4, QStringLiteral("aXYb"), 3},
        {"families count once", QString(family).repeated(2), QString(family).repeated(3), 3, QString(family).repeated(3), -1},
        {"a family is never split", QString(family).repeated(3), QString(family).repeated(4), 3, QString(family).repeated(3),
         family.size() * 3},
        {"set all at once", QString(), QStringLiteral("abcdef"), 4, QStringLiteral("abcd"), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SharedInputLimiter::Limited limited = SharedInputLimiter::limit(c.before, c.after, c.max);
        EXPECT_EQ(limited.text, c.text);
        // A caret of -1 marks an edit that fits: no caret is compared and changed must be false.
        if (c.caret >= 0) { EXPECT_EQ(limited.caret, c.caret); }
        EXPECT_EQ(limited.changed, c.caret >= 0);
    }

    // On real fields, with the counter.
    QLineEdit line;
    QLabel counter;
    SharedInputLimiter lineLimit(&line, 5, &counter);
    QTest::keyClicks(&line, QStringLiteral("abcdefg"));
    EXPECT_EQ(line.text(), QStringLiteral("abcde"));
    EXPECT_EQ(counter.text(), QStringLiteral("5/5"));
    QPlainTextEdit plain;
    SharedInputLimiter plainLimit(&plain, 2);
    plain.setPlainText(QString(family).repeated(5));
    EXPECT_EQ(TextRules::graphemeCount(plain.toPlainText()), 2);
    EXPECT_EQ(plainLimit.count(), 2);
}

} // namespace
