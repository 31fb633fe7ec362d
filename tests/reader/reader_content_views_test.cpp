/*
 * Drives the reader's page and document views without real time passing for their animations: a
 * manual clock moves them, and the callbacks in the config record what they report. A test changes
 * one field of the config, usually a serial number, passes it to configure again and then advances
 * the clock. The paged view is tested first with three hand-made pages, then inside the content
 * view, which works out its pages on another thread. Documents take a different path and scroll as
 * one long text. Work done on the other thread is waited for with waitUntil, since the manual
 * clock has no hold over it.
 */
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"

#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/platform/app_asset_bundle.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// One call of onPageChanged. The defaulted equality lets whole lists of calls be compared, so an
// extra or repeated report fails a test as surely as a missing one.
struct Report {
    int page;
    int count;
    qint64 anchor;
    bool operator==(const Report &) const = default;
};

// Three pages that cover offsets 0 to 8, 10 to 18 and 20 to 28. A test can therefore pick a page
// by an offset inside it, such as 15 for the middle one, and recognise it in a report by its
// start.
QList<ReaderMeasuredPage> threePages() {
    QList<ReaderMeasuredPage> pages;
    for (int i = 0; i < 3; ++i) {
        ReaderMeasuredPage page;
        page.sourceStart = i * 10;
        page.sourceEnd = i * 10 + 8;
        page.lines << ReaderLineEntry{i, QStringLiteral("page %1").arg(i), page.sourceStart, page.sourceEnd, true};
        pages << page;
    }
    return pages;
}

class ReaderContentViewsTest : public ::testing::Test {
protected:
    // Both neighbours are present by default, which gives the pager a guard page at each end. The
    // callbacks write into the fixture, so every view made from this config reports to the same
    // lists and counters.
    ReaderContentViewConfig config() {
        ReaderContentViewConfig c;
        c.chapter.id = QStringLiteral("c1");
        c.chapter.isContentLoaded = true;
        c.displayTitle = QStringLiteral("Chapter");
        c.colors = ReaderColors::fromPreset(ReaderThemePreset::warmPaper);
        c.style = style;
        c.clock = clock;
        c.hasPreviousChapter = true;
        c.hasNextChapter = true;
        c.onPageChanged = [this](int page, int count, qint64 anchor) { reports << Report{page, count, anchor}; };
        c.onPastStart = [this] { ++pastStart; };
        c.onPastEnd = [this] { ++pastEnd; };
        return c;
    }
    // Moves in steps of 4 ms so that an animation passes through its frames instead of leaping to
    // the end. A span that isn't a multiple of 4 is rounded up: 10 ms would run three steps, 12 ms
    // in all.
    void advance(qint64 ms) {
        for (qint64 done = 0; done < ms; done += 4) clock->advance(4);
    }

    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Shared by pointer, so a test can hand over an equal style at another address and see what
    // the view makes of it.
    std::shared_ptr<const ReaderStyleState> style = std::make_shared<const ReaderStyleState>();
    QWidget host;
    QList<Report> reports;
    int pastStart = 0;
    int pastEnd = 0;
};

TEST_F(ReaderContentViewsTest, AnEmptyParagraphTheEditorKeptReadsAsSpaceNotAsMarkup) {
    // What the editor writes for a paragraph left empty between two others.
    const QString saved = QStringLiteral("First line.\n\n<br>\n\n<BR />\n\nLast line.\n\n```\n<br>\n```\n");
    QTextDocument document;
    document.setMarkdown(ReaderDocumentView::displayMarkdown(saved),
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    const QString shown = document.toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("First line."))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Last line."))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("&nbsp;"))) << shown.toStdString();
    // Only the fenced example keeps its markup.
    EXPECT_EQ(shown.count(QStringLiteral("<br"), Qt::CaseInsensitive), 1) << shown.toStdString();
    // Text without a break tag must come back exactly as it went in.
    EXPECT_EQ(ReaderDocumentView::displayMarkdown(QStringLiteral("No breaks here.")), QStringLiteral("No breaks here."));
}

TEST_F(ReaderContentViewsTest, PagerTurnsJumpsAndReachesItsGuardsOnce) {
    host.resize(400, 600);
    auto *pager = new ReaderPagedChapterView(&host);
    pager->resize(host.size());
    host.show();
    ReaderContentViewConfig c = config();
    pager->configure(c, threePages(), 15);
    // Opens at the page of offset 15 (raw index 2 behind the leading guard), reported after
    // the first frame.
    EXPECT_EQ(pager->rawPageCount(), 5);
    EXPECT_EQ(pager->currentRawPage(), 2);
    EXPECT_TRUE(reports.isEmpty());
    clock->runDue();
    EXPECT_EQ(reports, (QList<Report>{{1, 3, 10}}));

    // A turn; a second tap before the half-way point is ignored, one after it turns again.
    c.tapPageSerial = 1;
    pager->configure(c, threePages(), 15);
    EXPECT_TRUE(pager->isAnimating());
    clock->advance(16);
    EXPECT_EQ(pager->currentRawPage(), 2);
    // This serial arrives while the page is still raw page 2, before the half-way point, and is
    // used up without effect: the pager comes to rest on raw page 3 and does not carry on to the
    // guard.
    c.tapPageSerial = 2;
    pager->configure(c, threePages(), 15);
    advance(16);
    EXPECT_EQ(pager->currentRawPage(), 3);
    EXPECT_FALSE(pager->isAnimating());
    c.tapPageSerial = 3;
    pager->configure(c, threePages(), 15);
    advance(400);
    // From raw page 3 the third tap leads to raw page 4, the trailing guard. That gives one call
    // of onPastEnd and no third report.
    EXPECT_DOUBLE_EQ(pager->position(), 4);
    EXPECT_EQ(reports, (QList<Report>{{1, 3, 10}, {2, 3, 20}}));
    EXPECT_EQ(pastEnd, 1);
    // Settling on the guard again, or being configured again, calls nothing more.
    pager->configure(c, threePages(), 15);
    advance(100);
    EXPECT_EQ(pastEnd, 1);

    // A jump animates back onto the pages.
    c.pageJumpTarget = 0;
    c.pageJumpSerial = 1;
    pager->configure(c, threePages(), 15);
    advance(400);
    EXPECT_EQ(pager->currentRawPage(), 1);
    EXPECT_EQ(reports.last(), (Report{0, 3, 0}));

    // Back past the first page reaches the leading guard once.
    c.tapPageCommand = ReaderTapPageCommand::previous;
    c.tapPageSerial = 4;
    pager->configure(c, threePages(), 15);
    advance(400);
    EXPECT_EQ(pastStart, 1);

    // A chapter navigation re-anchors without animation.
    c.chapterNavigationSerial = 1;
    reports.clear();
    pager->configure(c, threePages(), 25);
    EXPECT_EQ(pager->currentRawPage(), 3);
    EXPECT_FALSE(pager->isAnimating());
    clock->runDue();
    EXPECT_EQ(reports, (QList<Report>{{2, 3, 20}}));
}

TEST_F(ReaderContentViewsTest, DraggingSettlesOnAPageWithinTheEnds) {
    host.resize(400, 600);
    auto *pager = new ReaderPagedChapterView(&host);
    pager->resize(host.size());
    host.show();
    ReaderContentViewConfig c = config();
    // Without a previous chapter there is no leading guard, so raw index and page number are the
    // same in this test and position 0 is the first page.
    c.hasPreviousChapter = false;
    pager->configure(c, threePages(), std::nullopt);
    clock->runDue();
    // Dragging right on the first page clamps at the edge and calls nothing.
    QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(50, 300));
    // Built by hand so that the move carries the held left button. It is sent directly and handled
    // before the next line runs, so the position can be read at once.
    QMouseEvent right(QEvent::MouseMove, QPointF(300, 300), pager->mapToGlobal(QPointF(300, 300)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pager, &right);
    // The pointer moved 250 of 400 pixels to the right, which would put the position at -0.625 if
    // it were not held at the edge.
    EXPECT_DOUBLE_EQ(pager->position(), 0);
    QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(pastStart, 0);

    // More than half a page to the left, slowly: the spring brings page 2 in.
    QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(350, 300));
    // The pauses before the move and before the release keep the speed low, so the distance
    // dragged decides the page and not a fling.
    clock->advance(200);
    QMouseEvent left(QEvent::MouseMove, QPointF(100, 300), pager->mapToGlobal(QPointF(100, 300)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pager, &left);
    // From 350 to 100 is 250 pixels on a page 400 wide, so the position is 0.625, past the half
    // that decides between the two pages.
    EXPECT_NEAR(pager->position(), 0.625, 1e-9);
    clock->advance(200);
    QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(100, 300));
    advance(1500);
    EXPECT_DOUBLE_EQ(pager->position(), 1);
    EXPECT_EQ(reports.last(), (Report{1, 3, 10}));
}

TEST_F(ReaderContentViewsTest, ContentViewPaginatesOffTheUiThreadAndKeepsThePlaceOnANewKey) {
    host.resize(480, 640);
    auto *view = new ReaderContentView(&host);
    view->resize(host.size());
    host.show();
    QStringList paragraphs;
    // Each paragraph repeats a character of its own 120 times, so text that lands on the wrong
    // page or in the wrong order shows up when the pages are compared.
    for (int i = 0; i < 30; ++i) paragraphs << QString(120, QChar(0x4E00 + i));
    ReaderContentViewConfig c = config();
    c.hasPreviousChapter = false;
    c.paragraphs = paragraphs;
    c.chapter.content = paragraphs.join(QStringLiteral("\n\n"));
    view->configure(c);
    ASSERT_TRUE(waitUntil([&] { return !view->isPaginating() && view->pagedView()->isVisible(); }));
    // The same pagination run directly with the view's own colours, style and size, as the measure
    // for what the other thread delivered.
    const QList<ReaderMeasuredPage> expected = _paginateChapter(c.colors, paragraphs, *style, view->size());
    EXPECT_EQ(view->pagedView()->pages(), expected);
    clock->runDue();
    ASSERT_FALSE(reports.isEmpty());

    // Turn to the third page, then change the style object (same values): a new view opens
    // at the last reported place, from the cache, at once.
    c.pageJumpTarget = 2;
    c.pageJumpSerial = 1;
    view->configure(c);
    advance(400);
    ASSERT_EQ(reports.last().page, 2);
    // Becomes null when the old pager is deleted, which shows that configure replaced it before
    // returning.
    const QPointer<ReaderPagedChapterView> before = view->pagedView();
    c.style = std::make_shared<const ReaderStyleState>(*style);
    view->configure(c);
    EXPECT_FALSE(before);
    EXPECT_FALSE(view->isPaginating());
    // With no leading guard, raw page 2 is the third page. The new pager took its place from the
    // last report.
    EXPECT_EQ(view->pagedView()->currentRawPage(), 2);
    // Still one entry: the copied style has a new address but equal values, and it found the pages
    // already stored.
    EXPECT_EQ(view->paginationCache().size(), 1);

    // A theme change keeps the pages; a margin change paginates again. Only the latest of
    // two sizes shows.
    c.colors = ReaderColors::fromPreset(ReaderThemePreset::classicLight);
    // The text colour stays that of the old theme, so the check covers a change in the other
    // colours.
    c.colors.text = ReaderColors::fromPreset(ReaderThemePreset::warmPaper).text;
    view->configure(c);
    EXPECT_FALSE(view->isPaginating());
    view->resize(400, 600);
    view->resize(440, 620);
    ASSERT_TRUE(waitUntil([&] { return !view->isPaginating(); }));
    // Measured for 440 by 620, so a late result for the first size, 400 by 600, would not match.
    EXPECT_EQ(view->pagedView()->pages(), _paginateChapter(c.colors, paragraphs, *c.style, QSizeF(440, 620)));
}

TEST_F(ReaderContentViewsTest, DocumentChaptersScrollWithTheirStylesAndPictures) {
    host.resize(480, 320);
    auto *view = new ReaderContentView(&host);
    view->resize(host.size());
    host.show();
    auto assets = std::make_shared<MapAssetBundle>();
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    assets->put(QStringLiteral("assets/a.png"), png);
    // The bundle is shared by the whole process, so the previous one is kept here and put back at
    // the end of the test for those that follow.
    const std::shared_ptr<AppAssetBundle> previous = AppAssetBundle::shared();
    AppAssetBundle::setShared(assets);

    QString markdown = QStringLiteral("# Title\n\n## Second\n\nBody with [a link](https://example.org) and `code`.\n\n> "
                                      "quoted\n\n![A cat](resource:assets/a.png)\n\n![Local](/tmp/x.png)\n\n"
                                      "![Gone](resource:assets/gone.png)\n\n");
    for (int i = 0; i < 60; ++i) markdown += QStringLiteral("Paragraph %1 of the article.\n\n").arg(i);
    ReaderContentViewConfig c = config();
    c.book.profile = ReaderProfile::document;
    c.chapter.content = markdown;
    ReaderChapterSnapshot chapter = c.chapter;
    const ReaderResolvedChapterContent resolved = resolveReaderChapterContent(chapter, ReaderProfile::document);
    c.paragraphs = resolved.paragraphs;
    c.documentBlocks = resolved.documentBlocks;
    QStringList links;
    c.onOpenLink = [&](const QString &link) { links << link; };
    QStringList localReads;
    // Notes the path and then gives no bytes. The list alone tells whether the view tried to read
    // a local file. The path is taken by value, so the coroutine owns its copy while it runs.
    c.readLocalImage = [&](QString path) -> QCoro::Task<std::optional<QByteArray>> {
        localReads << path;
        co_return std::nullopt;
    };
    c.initialSourceOffset = resolved.sourceText.size() / 2;
    view->configure(c);
    ReaderDocumentView *document = view->documentView();
    ASSERT_TRUE(document);
    EXPECT_FALSE(view->pagedView());
    clock->runDue();

    // The style table: headings, body, link, code and quote.
    const auto pixelSizeOf = [&](const QString &text) {
        for (QTextBlock block = document->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().text().contains(text)) return it.fragment().charFormat().font().pixelSize();
            }
        }
        return -1;
    };
    // The headings scale from 24: 24 times 1.45 is 34.8, rounded to 35, and 24 times 1.3 is 31.2,
    // rounded to 31.
    EXPECT_EQ(pixelSizeOf(QStringLiteral("Title")), qRound(24 * 1.45));
    EXPECT_EQ(pixelSizeOf(QStringLiteral("Second")), qRound(24 * 1.3));
    EXPECT_EQ(pixelSizeOf(QStringLiteral("Body with")), 23);
    EXPECT_EQ(pixelSizeOf(QStringLiteral("code")), 21);
    for (QTextBlock block = document->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (it.fragment().text() == QStringLiteral("a link")) {
                EXPECT_EQ(format.foreground().color(), c.colors.accent);
                EXPECT_TRUE(format.fontUnderline());
            }
            if (it.fragment().text().contains(QStringLiteral("quoted"))) {
                EXPECT_TRUE(format.fontItalic());
            }
        }
    }

    // Pictures: the bundled one loads; a local file of a book not being written is refused
    // without being read; every other source is a box.
    const QImage bundled = document->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("resource:assets/a.png"))).value<QImage>();
    EXPECT_EQ(bundled.size(), QSize(40, 20));
    const QImage local = document->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/tmp/x.png"))).value<QImage>();
    const QColor box = local.pixelColor(1, 1);
    // The box should have the surface colour. The differences of the three channels together may
    // reach 6, which leaves room for slight shifts in drawing.
    EXPECT_LE(std::abs(box.red() - c.colors.surface.red()) + std::abs(box.green() - c.colors.surface.green()) +
                  std::abs(box.blue() - c.colors.surface.blue()),
              6);
    EXPECT_TRUE(localReads.isEmpty());
    // A bundled picture that is not there is a box as well, and the text after it shows.
    EXPECT_FALSE(document->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("resource:assets/gone.png")))
                     .value<QImage>()
                     .isNull());
    EXPECT_TRUE(document->document()->toPlainText().contains(QStringLiteral("Paragraph 59 of the article.")));
    // Authoring matters only for a plain local path, which is why the same path appears twice with
    // different results. Https is accepted without it, while http, file and smb addresses and an
    // empty path are refused even with it.
    const struct {
        const char *path;
        bool authoring;
        ReaderDocumentView::ImageSource source;
    } sources[] = {
        {"resource:assets/a.png", false, ReaderDocumentView::ImageSource::asset},
        {"https://example.org/a.png", false, ReaderDocumentView::ImageSource::https},
        {"http://example.org/a.png", true, ReaderDocumentView::ImageSource::refused},
        {"file:///etc/passwd", true, ReaderDocumentView::ImageSource::refused},
        {"/home/me/works/w/chapter_assets/c/a.png", true, ReaderDocumentView::ImageSource::localFile},
        {"/home/me/works/w/chapter_assets/c/a.png", false, ReaderDocumentView::ImageSource::refused},
        {"smb://host/share/a.png", true, ReaderDocumentView::ImageSource::refused},
        {"", true, ReaderDocumentView::ImageSource::refused},
    };
    for (const auto &row : sources) {
        EXPECT_EQ(ReaderDocumentView::imageSourceOf(ReaderDocumentView::imagePathOf(QString::fromUtf8(row.path)), row.authoring),
                  row.source)
            << row.path;
    }

    // Links go to the page; blank ones do nothing.
    emit document->anchorClicked(QUrl(QStringLiteral("https://example.org")));
    emit document->anchorClicked(QUrl());
    EXPECT_EQ(links, QStringList{QStringLiteral("https://example.org")});

    // Opened half-way down, reported by share of the source text.
    QScrollBar *bar = document->verticalScrollBar();
    // The text must be longer than the view, otherwise both ends of the bar would be 0 and the
    // half-way check would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_NEAR(bar->value(), bar->maximum() / 2, 1);
    EXPECT_NEAR(reports.last().anchor, resolved.sourceText.size() / 2, 2);
    bar->setValue(bar->maximum());
    // A document counts as one page, number 0 of 1, and only the anchor moves. At the very bottom
    // it equals the full length of the source text.
    EXPECT_EQ(reports.last(), (Report{0, 1, resolved.sourceText.size()}));

    // An authored book reads its local pictures through the page.
    c.isAuthoring = true;
    c.annotationSignature = 1;
    view->configure(c);
    // The view is asked for its document again instead of using the earlier pointer, so the check
    // holds whether or not configure replaced it.
    view->documentView()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/tmp/x.png")));
    EXPECT_EQ(localReads, QStringList{QStringLiteral("/tmp/x.png")});
    AppAssetBundle::setShared(previous);
}

} // namespace
} // namespace inkvale::test
