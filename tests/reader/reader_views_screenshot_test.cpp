/*
 * Renders the reader's content view and takes a screenshot of a paged chapter in each script and
 * of a document, for each pairing of theme and language. Each view sits on a Backdrop, gets its
 * whole configuration in one call, is shown, and is then driven until its due work has run. For
 * the chapters a mouse drag makes a selection, so the toolbar is in the picture. The code here
 * checks that an image was made and does not compare pixels itself.
 */
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/reader/presentation/reader_selection_toolbar.h"

#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The page colour under the content, as the reader's background layer paints it.
class Backdrop : public QWidget {
public:
    // Set this before the host is shown: it is read at each paint, and assigning it does not ask
    // for a repaint.
    QColor color;
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
};

// Fills in only the id, type and range. The id comes from the start offset, 4 giving m4, so marks
// in one chapter need different starts.
ReaderAnnotationSnapshot marked(ReaderAnnotationType type, qint64 start, qint64 end) {
    ReaderAnnotationSnapshot a;
    a.id = QStringLiteral("m%1").arg(start);
    a.type = type;
    ReaderTextLocator locator;
    locator.startOffset = start;
    locator.endOffset = end;
    a.anchor.locator = locator;
    return a;
}

// The views as a reader sees them: a Chinese and a Latin chapter with marks, a search hit and
// the selection toolbar, and a document chapter, in a light and a night theme, both languages.
TEST(ReaderViewsScreenshotTest, PagesAndDocumentsInBothThemesAndLanguages) {
    const QStringList cjk = {
        QStringLiteral("长安的夜色像一匹展开的绸缎，城墙上的灯火一盏接着一盏亮起来。他站在朱雀大街的尽头，看着远处的钟楼，"
                       "心里想着明天要见的那个人。"),
        QStringLiteral("风从西边吹过来，带着一点雨的味道。街上的行人渐渐少了，只剩下几个卖夜宵的小贩还在吆喝。"),
        QStringLiteral("“你终于来了。”她说。"),
    };
    const QStringList latin = {
        QStringLiteral("The night settled over the old city like unrolled silk. Lamps came on along the walls, one after "
                       "another, and he stood at the end of the long avenue watching the bell tower."),
        QStringLiteral("A wind came from the west with a taste of rain in it."),
    };
    // Holds a heading, bold and linked text, a quote, a numbered and a bulleted list, a rule and
    // an image, so that one shot shows them all.
    const QString document = QStringLiteral(
        "# The Bell Tower\n\nAn article about **old cities** and their [towers](https://example.org).\n\n"
        "> Every city keeps time in its own way.\n\n1. Walk the walls\n2. Climb the tower\n\n- bells\n- lamps\n\n"
        "---\n\n![A tower at dusk](https://example.org/tower.png)\n\nThe end.");
    for (const auto &[preset, themeName] : {std::pair{ReaderThemePreset::warmPaper, "warm-paper"},
                                            std::pair{ReaderThemePreset::nightVoyage, "night-voyage"}}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Must be in place before the views are built, and lasts for all the shots of this
            // language.
            LocaleScope locale(language);
            const ReaderColors colors = ReaderColors::fromPreset(preset);
            auto clock = std::make_shared<ManualClock>();
            for (const bool chinese : {true, false}) {
                // The host lives on the stack and owns the view as its child, so both are gone
                // before the next round.
                Backdrop host;
                host.color = colors.background;
                host.resize(480, 720);
                auto *view = new ReaderContentView(&host);
                view->resize(host.size());
                ReaderContentViewConfig config;
                config.chapter.id = chinese ? QStringLiteral("cjk") : QStringLiteral("latin");
                config.displayTitle = chinese ? QStringLiteral("第1章 长安夜") : QStringLiteral("Chapter 1 The City");
                config.paragraphs = chinese ? cjk : latin;
                // The content is joined from the same paragraphs that are passed on, so the two
                // cannot disagree.
                config.chapter.content = config.paragraphs.join(QStringLiteral("\n\n"));
                config.colors = colors;
                auto style = std::make_shared<ReaderStyleState>();
                style->textIndentEnabled = chinese;
                config.style = style;
                config.isAuthoring = true;
                config.clock = clock;
                // Offsets count through the chapter, not from each paragraph, so the mark in
                // paragraph 1 adds the length of paragraph 0.
                config.annotationsByParagraph = {
                    {0, {marked(ReaderAnnotationType::highlight, 4, 10), marked(ReaderAnnotationType::note, 14, 20)}},
                    {1, {marked(ReaderAnnotationType::underline, int(config.paragraphs.at(0).size()) + 4,
                                int(config.paragraphs.at(0).size()) + 8)}}};
                // The range 30 to 33 lies in paragraph 0 of both texts and after its last mark,
                // which ends at 20, so the highlights do not overlap.
                ReaderTextLocator hit;
                hit.startOffset = 30;
                hit.endOffset = 33;
                config.searchHighlightLocator = hit;
                // Filled in by hand, since the desktop battery service gives no snapshot.
                config.batterySnapshot = ReaderBatterySnapshot{12, false};
                view->configure(config);
                host.show();
                // The page widget is fetched only once pagination has ended, as its pages are not
                // settled before that.
                ASSERT_TRUE(waitUntil([&] { return !view->isPaginating(); }));
                // Work scheduled on the manual clock runs only when the test asks for it.
                clock->runDue();
                ReaderPageWidget *page = view->pagedView()->pageWidget(0);
                ASSERT_TRUE(page);
                EXPECT_FALSE(page->accessibleName().isEmpty());
                // A selection with its toolbar.
                const QPointF from = page->characterPoint(1, 2) + QPointF(1, 0);
                const QPointF to = page->characterPoint(1, 6) + QPointF(1, 0);
                QTest::mousePress(page, Qt::LeftButton, {}, from.toPoint());
                // Built by hand so that the move carries the left button as held down: no button
                // caused the event, but the left one is among the pressed buttons. Without that it
                // would be a plain hover and not a drag.
                QMouseEvent move(QEvent::MouseMove, to, page->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(page, &move);
                QTest::mouseRelease(page, Qt::LeftButton, {}, to.toPoint());
                ASSERT_TRUE(page->toolbar());
                // Script, theme and language are all part of the name, so the 2 * 2 * 2 = 8
                // chapter shots do not overwrite one another.
                const QString name = QStringLiteral("reader-page-%1-%2-%3")
                                         .arg(QLatin1String(chinese ? "cjk" : "latin"), QLatin1String(themeName), language);
                const QImage shot = screenshot(host, name);
                EXPECT_FALSE(shot.isNull());
            }

            Backdrop host;
            host.color = colors.background;
            host.resize(480, 720);
            auto *view = new ReaderContentView(&host);
            view->resize(host.size());
            ReaderContentViewConfig config;
            config.book.profile = ReaderProfile::document;
            config.chapter.id = QStringLiteral("doc");
            config.chapter.content = document;
            config.displayTitle = QStringLiteral("The Bell Tower");
            // Paragraphs and blocks are taken from one resolved result, so they describe the same
            // text.
            const ReaderResolvedChapterContent resolved = resolveReaderChapterContent(config.chapter, ReaderProfile::document);
            config.paragraphs = resolved.paragraphs;
            config.documentBlocks = resolved.documentBlocks;
            config.colors = colors;
            config.style = std::make_shared<ReaderStyleState>();
            config.clock = clock;
            view->configure(config);
            host.show();
            clock->runDue();
            // Lets pending layout and paint events run before the picture is taken.
            QApplication::processEvents();
            EXPECT_FALSE(screenshot(host, QStringLiteral("reader-document-%1-%2").arg(QLatin1String(themeName), language)).isNull());
        }
    }
}

} // namespace
} // namespace inkvale::test
