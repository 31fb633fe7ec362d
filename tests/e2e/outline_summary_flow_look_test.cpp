#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/settings/application/app_settings_notifier.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QHash>
#include <QDir>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;

namespace outline_summary_flow_look_test {

void settle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void picture(QWidget &window, const QString &name) {
    settle();
    test::waitUntil([] { return false; }, 250);
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The text of the topmost sheet's confirm body, or of any visible label with this object name.
QString visibleText(QWidget *root, const QString &objectName) {
    for (QWidget *widget : root->findChildren<QWidget *>(objectName)) {
        if (!widget->isVisible()) continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) return label->text();
        return e2e::accessibleName(widget);
    }
    return {};
}

// Types into the sheet's field as the keyboard and an input method do: everything selected and
// removed, then the new text committed (Chinese comes through the input method).
void typeInto(QWidget *field, const QString &text) {
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

// The summary stored for the outline's block of this kind ("rhythm_major", "rhythm_book").
QString blockSummary(test::ContextStory &story, const QString &kind) {
    return story.rows({QStringLiteral("SELECT summary FROM story_blocks WHERE kind = '%1'").arg(kind)}).trimmed();
}

// The node of the outline canvas whose spoken name holds this title ("Book: …, Ch. 1-6"),
// waiting for it; its canvas in `canvas`.
QAccessibleInterface *outlineNode(QWidget *window, const QString &title, QGraphicsView **canvas = nullptr,
                                  int timeoutMs = 5000) {
    QAccessibleInterface *found = nullptr;
    test::waitUntil([&] {
        for (QGraphicsView *view : e2e::storyCanvases(window)) {
            for (QAccessibleInterface *node : e2e::canvasNodes(view)) {
                if (!node->text(QAccessible::Name).contains(title)) continue;
                if (canvas) *canvas = view;
                found = node;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

bool clickOutlineNode(QWidget *window, const QString &title) {
    QGraphicsView *canvas = nullptr;
    QAccessibleInterface *node = outlineNode(window, title, &canvas);
    if (!node) {
        e2e::dumpCanvases(window);
        return false;
    }
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->viewport()->mapFromGlobal(node->rect().center()));
    // A tap on the node already selected opens its reader; the toolbar stays behind it.
    test::waitUntil([] { return false; }, 300);
    if (AppSheetFrame::topmostIn(window)) return e2e::closeTopSheet(window);
    return true;
}

// The outline's ranges as stored fit the book after each step: the book covers its planned
// chapters, every act lies inside it and every beat inside its act, the children of one parent
// end to end over it; and no written chapter changed its number.
void expectOutlineFits(test::ContextStory &story, qint64 bookEnd, const QString &chapterNumbers, const char *step) {
    SCOPED_TRACE(step);
    struct Range {
        QString kind;
        QString parent;
        qint64 start = 0;
        qint64 end = 0;
        qint64 order = 0;
    };
    QHash<QString, Range> byId;
    const QString rows = story.rows({QStringLiteral(
        "SELECT id, kind, COALESCE(json_extract(payload_json, '$.parentBlockId'), ''), "
        "json_extract(payload_json, '$.startChapter'), json_extract(payload_json, '$.endChapter'), "
        "COALESCE(json_extract(payload_json, '$.order'), 0) FROM story_blocks WHERE kind LIKE 'rhythm_%'")});
    QString book;
    for (const QString &line : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char('|'));
        ASSERT_EQ(cells.size(), 6) << line.toStdString();
        byId.insert(cells[0], Range{cells[1], cells[2], cells[3].toLongLong(), cells[4].toLongLong(), cells[5].toLongLong()});
        if (cells[1] == QLatin1String("rhythm_book")) book = cells[0];
    }
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(byId[book].start, 1);
    EXPECT_EQ(byId[book].end, bookEnd);
    for (auto parent = byId.cbegin(); parent != byId.cend(); ++parent) {
        QList<Range> children;
        for (const Range &child : std::as_const(byId)) {
            if (child.parent == parent.key()) children << child;
        }
        if (children.isEmpty()) continue;
        std::sort(children.begin(), children.end(), [](const Range &a, const Range &b) { return a.order < b.order; });
        EXPECT_EQ(children.first().start, parent->start) << parent->kind.toStdString();
        EXPECT_EQ(children.last().end, parent->end) << parent->kind.toStdString();
        for (qsizetype i = 0; i < children.size(); ++i) {
            EXPECT_LE(children[i].start, children[i].end);
            if (i > 0) {
                EXPECT_EQ(children[i].start, children[i - 1].end + 1) << parent->kind.toStdString();
            }
        }
    }
    EXPECT_EQ(story.rows({QStringLiteral("SELECT title, sort_order FROM story_chapters ORDER BY sort_order")}), chapterNumbers)
        << "a written chapter was renumbered";
}

// A sheet's secondary action is flat or styled by its role, never the platform's grey box.
bool quietOrStyled(QWidget *root, const QString &objectName) {
    auto *button = qobject_cast<QPushButton *>(e2e::waitObject(root, objectName));
    return button && (button->isFlat() || button->property("appButton").isValid());
}

using e2e::Look;

class OutlineSummaryFlowLookTest : public ::testing::TestWithParam<Look> {};

// The outline's whole summary flow as an author reaches it from the work frame: the rail's story
// outline, its creation, an act and beats added from the node toolbar, a beat deleted and one
// dragged, each behind its confirmation; a beat's summary edited, its impact, the upward
// summary with its request count, the results, the review, and the offer to check the level
// above, followed up to the book. Signed in against the fake back end.
TEST_P(OutlineSummaryFlowLookTest, FromTheRailToTheBook) {
    const Look look = GetParam();
    const QString tag = e2e::lookTag(look);
    const auto t = [&](const char *en, const char *zh) { return e2e::inLookLanguage(look, en, zh); };
    const QString shots = QStringLiteral("app-outline-") + tag + QStringLiteral("-");

    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(t("Lantern Harbour", "雾港夜航"));
    for (int n = 1; n <= 6; ++n) {
        story.addChapter(work, t("Harbour %1", "雾港 %1").arg(n), QStringLiteral("Lin pushes the door %1 open.").arg(n),
                         t("Lin reaches door %1.", "林舟推开第%1扇门。").arg(n));
    }

    // Planned longer than it is written: the outline covers the plan, and the written chapters
    // keep their numbers whatever is done to it.
    story.exec(QStringLiteral("UPDATE story_works SET planned_chapter_count = 10 WHERE id = ?"), {SqlValue(work)});
    const qint64 planned = 10;
    const QString numbers = story.rows({QStringLiteral("SELECT title, sort_order FROM story_chapters ORDER BY sort_order")});

    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(look.preset, look.chinese);
    settle();

    // The rail's outline has no graph yet: the panel offers to create it.
    e2e::click(e2e::waitNamedKind(window, t("Story outline", "故事大纲"), "inkvale::DesktopRailButton"));
    QWidget *create = e2e::waitNamed(window, t("Create this graph", "创建这张图谱"));
    ASSERT_TRUE(create);
    picture(*window, shots + "01-empty");
    e2e::click(create);
    const QString bookName = t("Lantern Harbour", "雾港夜航");
    ASSERT_TRUE(outlineNode(window, bookName, nullptr, 20000)) << (e2e::dumpCanvases(window), "no book node");
    expectOutlineFits(story, planned, numbers, "created");
    picture(*window, shots + "02-created");

    // An act under the book, from the book's toolbar.
    ASSERT_TRUE(clickOutlineNode(window, bookName));
    e2e::click(e2e::waitNamed(window, t("Add act", "新增大节奏")));
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("rhythm-node-create-sheet")));
    typeInto(e2e::waitObject(window, QStringLiteral("rhythm-node-title")), t("Act one", "第一幕"));
    typeInto(e2e::waitObject(window, QStringLiteral("rhythm-node-summary")), t("Lin arrives.", "林舟抵达雾港。"));
    EXPECT_TRUE(quietOrStyled(window, QStringLiteral("rhythm-node-cancel")));
    picture(*window, shots + "03-add-act");
    e2e::click(e2e::waitObject(window, QStringLiteral("rhythm-node-submit")));
    ASSERT_TRUE(outlineNode(window, t("Act one", "第一幕"))) << (e2e::dumpCanvases(window), "no act");
    ASSERT_TRUE(test::waitUntil([&] { return story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'rhythm_major'")) == 1; }));
    expectOutlineFits(story, planned, numbers, "an act");

    // Three beats under the act.
    const QStringList beats{t("Beat one", "第一拍"), t("Beat two", "第二拍"), t("Beat three", "第三拍")};
    for (const QString &beat : beats) {
        ASSERT_TRUE(clickOutlineNode(window, t("Act one", "第一幕")));
        e2e::click(e2e::waitNamed(window, t("Add beat", "新增小节奏")));
        ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("rhythm-node-create-sheet")));
        typeInto(e2e::waitObject(window, QStringLiteral("rhythm-node-title")), beat);
        typeInto(e2e::waitObject(window, QStringLiteral("rhythm-node-summary")), beat + t(" happens.", "发生。"));
        if (beat == beats.first()) picture(*window, shots + "04-add-beat");
        e2e::click(e2e::waitObject(window, QStringLiteral("rhythm-node-submit")));
        ASSERT_TRUE(outlineNode(window, beat)) << (e2e::dumpCanvases(window), "no beat");
        // The sheet is gone once the beat is stored.
        ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(window); }))
            << (picture(*window, shots + "failed-beat"), "a sheet stays open after adding the beat");
        expectOutlineFits(story, planned, numbers, "a beat");
    }
    picture(*window, shots + "05-beats");

    // The third beat deleted behind its confirmation.
    ASSERT_TRUE(clickOutlineNode(window, beats[2]));
    e2e::click(e2e::waitObject(window, QStringLiteral("rhythm-toolbar-delete")));
    QWidget *remove = e2e::waitObject(window, QStringLiteral("rhythm-delete-node-delete"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(e2e::accessibleName(remove), t("Delete node", "删除节点"));
    picture(*window, shots + "06-delete-confirm");
    e2e::click(remove);
    ASSERT_TRUE(test::waitUntil([&] { return !outlineNode(window, beats[2], nullptr, 50); }))
        << "the deleted beat is still shown";
    expectOutlineFits(story, planned, numbers, "a beat deleted");

    // The second beat dragged before the first: the move asks first.
    {
        QGraphicsView *canvas = nullptr;
        QAccessibleInterface *second = outlineNode(window, beats[1], &canvas);
        QAccessibleInterface *first = outlineNode(window, beats[0]);
        ASSERT_TRUE(second && first && canvas);
        QWidget *viewport = canvas->viewport();
        const QPoint from = viewport->mapFromGlobal(second->rect().center());
        const QRect firstRect(viewport->mapFromGlobal(first->rect().topLeft()), first->rect().size());
        const QPoint secondAt = from;
        // Past the first beat on the side away from the second one, along the siblings' axis.
        const bool vertical = std::abs(secondAt.y() - firstRect.center().y()) > std::abs(secondAt.x() - firstRect.center().x());
        const QPoint to = vertical ? QPoint(firstRect.center().x(), firstRect.top() - 12)
                                   : QPoint(firstRect.left() - 12, firstRect.center().y());
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = from + (to - from) * step / 8;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            QTest::qWait(10);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    QWidget *move = e2e::waitObject(window, QStringLiteral("rhythm-move-node-move"), 5000);
    ASSERT_TRUE(move) << "dragging a beat asked nothing";
    EXPECT_EQ(e2e::accessibleName(move), t("Move", "移动"));
    picture(*window, shots + "07-move-confirm");
    e2e::click(move);
    ASSERT_TRUE(test::waitUntil([&] {
        const QString order = story.rows({QStringLiteral(
            "SELECT title FROM story_blocks WHERE kind = 'rhythm_minor' ORDER BY json_extract(payload_json, '$.order')")});
        return order.indexOf(beats[1]) >= 0 && order.indexOf(beats[1]) < order.indexOf(beats[0]);
    })) << "the beats kept their order";
    expectOutlineFits(story, planned, numbers, "a beat moved");

    // The first beat's summary rewritten from the toolbar's Edit: the impact names the levels above.
    ASSERT_TRUE(clickOutlineNode(window, beats[0]));
    e2e::click(e2e::waitNamed(window, t("Edit", "编辑")));
    QWidget *summary = e2e::waitObject(window, QStringLiteral("rhythm-node-summary"));
    ASSERT_TRUE(summary);
    typeInto(summary, t("Lin finds the token swapped.", "林舟发现信物被调包。"));
    picture(*window, shots + "08-edit");
    e2e::click(e2e::waitObject(window, QStringLiteral("rhythm-node-submit")));
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("summary-impact"))) << "no impact sheet";
    EXPECT_EQ(visibleText(window, QStringLiteral("summary-impact-ancestors")),
              t("Act one", "第一幕") + QStringLiteral(" → ") + bookName);
    EXPECT_TRUE(quietOrStyled(window, QStringLiteral("summary-impact-close")));
    picture(*window, shots + "09-impact");

    // Upward: one request, said before it is made; nothing written before the review's accept.
    const QString actBefore = blockSummary(story, QStringLiteral("rhythm_major"));
    const qsizetype callsBefore = backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size();
    e2e::click(e2e::waitNamed(window, t("Summarize upward", "向上总结")));
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("summary-sync-confirm-body")));
    EXPECT_TRUE(visibleText(window, QStringLiteral("summary-sync-confirm-body"))
                    .contains(t("This makes 1 AI request.", "将发起 1 次 AI 请求。")))
        << visibleText(window, QStringLiteral("summary-sync-confirm-body")).toStdString();
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size(), callsBefore);
    picture(*window, shots + "10-confirm");
    e2e::click(e2e::waitObject(window, QStringLiteral("summary-sync-confirm-start")));

    // Each level in turn: results, review, accept, then the offer to check the one above.
    const QStringList levels{t("Act one", "第一幕"), bookName};
    const QStringList kinds{QStringLiteral("rhythm_major"), QStringLiteral("rhythm_book")};
    for (int level = 0; level < levels.size(); ++level) {
        SCOPED_TRACE(levels[level].toStdString());
        const QString step = QString::number(11 + level * 4);
        ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("summary-sync-results"), 30000)) << "no results";
        EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size(), callsBefore + level + 1);
        QWidget *row = e2e::waitObject(window, QStringLiteral("summary-sync-pending-row"));
        ASSERT_TRUE(row);
        EXPECT_TRUE(e2e::accessibleName(row).startsWith(levels[level])) << e2e::accessibleName(row).toStdString();
        EXPECT_TRUE(quietOrStyled(window, QStringLiteral("summary-sync-close")));
        picture(*window, shots + step + "-results");
        const QString before = level == 0 ? actBefore : blockSummary(story, kinds[1]);
        e2e::click(row);
        QWidget *accept = e2e::waitObject(window, QStringLiteral("summary-review-accept"));
        ASSERT_TRUE(accept) << "no review";
        const QString suggested = visibleText(window, QStringLiteral("summary-review-suggested"));
        EXPECT_FALSE(suggested.isEmpty());
        EXPECT_TRUE(quietOrStyled(window, QStringLiteral("summary-review-keep")));
        picture(*window, shots + QString::number(12 + level * 4) + "-review");
        EXPECT_EQ(blockSummary(story, kinds[level]), before) << "written before the accept";
        e2e::click(accept);
        ASSERT_TRUE(test::waitUntil([&] { return blockSummary(story, kinds[level]) == suggested; }))
            << blockSummary(story, kinds[level]).toStdString();
        ASSERT_TRUE(e2e::closeTopSheet(window));
        if (level + 1 == levels.size()) break;
        // The offer stays until it is used.
        ASSERT_TRUE(test::waitUntil([&] { return !AppSnackBar::persistentTexts(window).isEmpty(); })) << "no offer";
        EXPECT_EQ(AppSnackBar::persistentTexts(window).first(),
                  t("Summary saved. Check whether the level above still fits?", "概要已保存。要检查上一级概要是否仍然吻合吗？"));
        test::waitUntil([] { return false; }, 4500);
        EXPECT_FALSE(AppSnackBar::persistentTexts(window).isEmpty()) << "the offer went by itself";
        picture(*window, shots + QString::number(13 + level * 4) + "-offer");
        e2e::click(e2e::waitNamed(window, t("Check", "去检查")));
        QWidget *start = e2e::waitObject(window, QStringLiteral("summary-parent-check-start"));
        ASSERT_TRUE(start);
        EXPECT_TRUE(visibleText(window, QStringLiteral("summary-parent-check-body"))
                        .contains(t("This makes 1 AI request.", "将发起 1 次 AI 请求。")));
        picture(*window, shots + QString::number(14 + level * 4) + "-check-confirm");
        e2e::click(start);
    }
    // The book has nothing above it: no further offer.
    settle();
    test::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(AppSnackBar::persistentTexts(window).isEmpty()) << AppSnackBar::persistentTexts(window).join('|').toStdString();
    picture(*window, shots + "19-done");
}

INSTANTIATE_TEST_SUITE_P(Looks, OutlineSummaryFlowLookTest,
                         e2e::everyLook(), e2e::lookTestName);

} // namespace outline_summary_flow_look_test
