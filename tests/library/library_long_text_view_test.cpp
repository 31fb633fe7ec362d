/*
 * Checks a text view that takes in a long text slice by slice: however the rest gets in, it must
 * end up holding what a plain QPlainTextEdit holds. The first test shows the view and lets the
 * event loop fill it; the second forces the rest in with one key press. Expected texts come from a
 * reference editor because QPlainTextEdit turns "\r\n" into "\n".
 */
#include "test_support.h"

#include "features/library/presentation/library_long_text_view.h"

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// What a plain text view holds after taking the same text in one go.
QString longTextViewReference(const QString &text) {
    QPlainTextEdit reference;
    reference.setPlainText(text);
    return reference.toPlainText();
}

// Long enough for the first slice and two more.
QString longTextViewLines(const QString &line, const QString &lineBreak) {
    QString text;
    const qsizetype wanted = LibraryLongTextView::firstSliceChars + 2 * LibraryLongTextView::sliceChars;
    // Whole lines are added until the size is reached, and the running number makes each one
    // different, so a lost or swapped slice shows in the comparison.
    for (int i = 0; text.size() < wanted; ++i) text += line + QString::number(i) + lineBreak;
    return text;
}

} // namespace

TEST(LibraryLongTextViewTest, TakesInTheWholeTextOnceShown) {
    const qsizetype longLine = LibraryLongTextView::sliceChars + 7;
    const QString pair = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char *name;
        QString text;
        bool startsShort;
    };
    // "one line" and "line breaks only" are equally long, yet just the second starts short: a text
    // without a line break goes in whole.
    const Case cases[] = {
        {"short lines", longTextViewLines(QStringLiteral("## 第一章 远行 "), QStringLiteral("\n")), true},
        {"line pairs and surrogates", longTextViewLines(QStringLiteral("雪夜") + pair + QStringLiteral(" "), QStringLiteral("\r\n")), true},
        {"a line longer than a slice", QStringLiteral("# 书\n") + QString(longLine, u'字') + QStringLiteral("\n尾\n\n"), true},
        {"one line", QString(longLine, u'x'), false},
        {"line breaks only", QString(longLine, u'\n'), true},
        {"short", QStringLiteral("# 书\n\n## 一"), false},
        {"empty", QString(), false},
    };
    for (const Case &c : cases) {
        LibraryLongTextView view(c.text);
        // The source text is complete, with its own line breaks, even while the document holds
        // just the first slice.
        EXPECT_EQ(view.text(), c.text) << c.name;
        EXPECT_EQ(!view.isFilled(), c.startsShort) << c.name;
        if (c.startsShort) {
            EXPECT_LT(view.document()->characterCount(), c.text.size()) << c.name;
        }
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(test::waitUntil([&] { return view.isFilled(); })) << c.name;
        EXPECT_EQ(view.toPlainText(), longTextViewReference(c.text)) << c.name;
        // Later slices must leave no undo step, or undoing would take text out again.
        EXPECT_FALSE(view.document()->isUndoAvailable()) << c.name;
    }
}

TEST(LibraryLongTextViewTest, SelectAllAndEndTakeInTheRestAtOnce) {
    const QString text = longTextViewLines(QStringLiteral("第二章 归来 "), QStringLiteral("\n"));
    const QString whole = longTextViewReference(text);
    {
        LibraryLongTextView view(text);
        ASSERT_FALSE(view.isFilled());
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        // Nothing waits here, so the key press itself must have filled the view.
        EXPECT_TRUE(view.isFilled());
        EXPECT_EQ(view.textCursor().selection().toPlainText(), whole);
    }
    {
        LibraryLongTextView view(text);
        view.resize(400, 300);
        QTest::keyClick(&view, Qt::Key_End);
        EXPECT_TRUE(view.isFilled());
        EXPECT_EQ(view.toPlainText(), whole);
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
        // Without this the check above would also pass with both values at 0.
        EXPECT_GT(view.verticalScrollBar()->maximum(), 1000);
    }
}
