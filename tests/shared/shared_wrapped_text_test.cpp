/*
 * Checks that a wrapped text widget's lines, height and painted pixels agree with one another. One
 * test runs a table of texts through linesAt and heightForWidth and measures each line with the
 * widget's own font. The other shows the widget in a window, changes its font and palette, and
 * counts coloured pixels in a grab. The long inputs come from numbered names joined by arrows,
 * which give many spaces to break at.
 */
#include "shared/presentation/shared_wrapped_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QStringList pathOf(int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("Chapter %1 · 第%1章").arg(i);
    return names;
}

// Lines break at spaces, never run past the width, and read back as the text; a word wider
// than a line is broken between its characters; line breaks start lines.
TEST(SharedWrappedTextTest, BreaksIntoLinesNoWiderThanTheWidth) {
    const QString longPath = pathOf(300).join(QStringLiteral(" → "));
    const QString longWord = QStringLiteral("林舟离开山村前往临川城寻找师父留下的旧信和信物");
    const struct {
        const char *name;
        QString text;
        int width;
        QStringList lines;  // empty: only the rules below are checked
        QString rejoined;   // what the lines give joined by `glue`
        QString glue;
    } cases[] = {
        {"fits", QStringLiteral("Act one → Lantern"), 400, {QStringLiteral("Act one → Lantern")}, {}, {}},
        {"long path", longPath, 300, {}, longPath, QStringLiteral(" ")},
        {"word wider than the line", longWord, 60, {}, longWord, QString()},
        {"line breaks", QStringLiteral("One\n\nTwo"), 400, {QStringLiteral("One"), QString(), QStringLiteral("Two")}, {}, {}},
        {"empty", QString(), 400, {}, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SharedWrappedText text(c.text);
        const QStringList lines = text.linesAt(c.width);
        if (!c.lines.isEmpty()) { EXPECT_EQ(lines, c.lines); }
        // Runs if either field is set: the long word has a null glue but a rejoined text, so it is
        // checked, while the "empty" case has neither and rests on the height check below.
        if (!c.glue.isNull() || !c.rejoined.isEmpty()) { EXPECT_EQ(lines.join(c.glue), c.rejoined); }
        const QFontMetricsF metrics(text.font());
        for (const QString &line : lines) {
            // Advances are fractional and the width is an integer, so one pixel over is tolerated.
            EXPECT_LE(metrics.horizontalAdvance(line), c.width + 1) << line.toStdString();
            EXPECT_FALSE(line.startsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char(' '))) << line.toStdString();
        }
        // Height is whole lines of rounded-up spacing, and an empty text still takes one line.
        // Three lines at a spacing of 14.2 give 3 × 15 = 45.
        const int lineHeight = int(std::ceil(metrics.lineSpacing()));
        EXPECT_EQ(text.heightForWidth(c.width), std::max<int>(1, lines.size()) * lineHeight);
    }
    SharedWrappedText path(longPath);
    EXPECT_GT(path.linesAt(300).size(), 20);
    EXPECT_GT(path.heightForWidth(200), path.heightForWidth(600));
}

// A larger font measures again: more lines at the same width, and the text is painted.
TEST(SharedWrappedTextTest, FollowsItsFontAndPaintsItsLines) {
    QWidget window;
    window.resize(320, 600);
    // The window is the parent and deletes the widget when it goes out of scope.
    auto *text = new SharedWrappedText(pathOf(20).join(QStringLiteral(" → ")), &window);
    text->setGeometry(0, 0, 300, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Counted before the font changes, so lines kept from the old font would fail the comparison
    // below.
    const qsizetype before = text->linesAt(300).size();
    QFont bigger = text->font();
    bigger.setPixelSize(28);
    text->setFont(bigger);
    EXPECT_GT(text->linesAt(300).size(), before);

    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(palette);
    const QImage shot = text->grab().toImage();
    int inked = 0;
    for (int y = 0; y < std::min(shot.height(), text->heightForWidth(300)); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor pixel = shot.pixelColor(x, y);
            // Glyph edges blend with the background, so near-red counts as ink; a white pixel
            // fails on its green of 255.
            if (pixel.red() > 150 && pixel.green() < 100) ++inked;
        }
    }
    EXPECT_GT(inked, 50);
}

} // namespace
