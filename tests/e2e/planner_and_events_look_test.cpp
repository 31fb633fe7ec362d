/*
 * Seeds one story with chapters, an outline tree and two events, starts the program on it, then
 * walks the same route of dialogs once per theme and language. One window and one story serve all
 * passes, so a pass must cancel or close what it opened before the next begins. Waiting on named
 * widgets drives the order: a click is followed by a wait for what it should open, and the picture
 * is taken after that. The checks concern which widgets appear; how they look is left to the saved
 * pictures.
 */
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Deferred deletes are sent explicitly because processEvents alone does not reliably carry out
// deleteLater. Several rounds are run since handling one event can post another, such as a
// deletion that triggers a new layout.
void lookSettle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The window as the author sees it; saved when INKVALE_SCREENSHOT_DIR is set.
void lookPicture(QWidget &window, const QString &name) {
    lookSettle();
    // Unset and empty both give an empty string here, so nothing is saved in either case. The
    // folder must already exist, as nothing here creates it.
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Searches all descendants and skips hidden ones of the same name, for instance on a page kept
// behind the current one. It looks once without waiting, so a widget still to come gives null;
// callers that must wait poll it.
QWidget *visibleChild(QWidget *root, const QString &name) {
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

bool closeSheets(QWidget *window) {
    while (AppSheetFrame *frame = AppSheetFrame::topmostIn(window)) {
        frame->pop();
        // After pop the frame may already be deleted, so its pointer is only compared, never
        // dereferenced. With two sheets open, the wait ends when the lower one becomes topmost,
        // and the loop then pops that one.
        if (!test::waitUntil([&] { return AppSheetFrame::topmostIn(window) != frame; })) return false;
    }
    return true;
}

// The chapter planner's dialogs and the workbench's events tab as the running program opens
// them, signed in against the fake back end: the outline panel of the rail, a minor beat's
// planner, its expansion, consent, outline review and chapter edit dialogs; the AI workbench of
// the rail on its events tab. In the light and the night theme, in English and Chinese.
TEST(PlannerAndEventsLookTest, ThePlannerDialogsAndTheEventsTabInTheRunningProgram) {
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(QStringLiteral("雾港夜航"));
    QStringList chapters;
    // Chapters 1 and 2 get a third text, 3 and 4 an empty one. The outline review is later
    // recognised by its field for chapter 3, the first without that text.
    for (int n = 1; n <= 4; ++n) {
        chapters << story.addChapter(work, QStringLiteral("第%1章 雾港").arg(n),
                                     QStringLiteral("林舟推开第%1间木门，沈雁站在巷口。").arg(n),
                                     n <= 2 ? QStringLiteral("林舟在城门口与守卫周旋，借着商队的掩护混入城中。") : QString());
    }
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    // The range runs to chapter 6 while four chapters are written, so the outline reaches two
    // chapters past the text.
    const QString bookBlock = story.addBlock(work, QStringLiteral("rhythm_book"), QStringLiteral("全书"),
                                             QStringLiteral("全书概要"), Json{{"startChapter", 1}, {"endChapter", 6}});
    story.addNode(tree, QStringLiteral("rhythm_book"), QStringLiteral("全书"), Json::object(), 0, bookBlock);
    const QString beatBlock = story.addBlock(work, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"),
                                             QStringLiteral("林舟夜航，混入雾港，发现师父留下的信物被人调包。"),
                                             Json{{"startChapter", 1}, {"endChapter", 6}});
    // The node's id is kept, not the block's, because the planner is opened by node.
    const QString beatNode =
        story.addNode(tree, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"), Json::object(), 1, beatBlock);
    const QString gate = story.addBlock(work, QStringLiteral("event"), QStringLiteral("城门换岗"),
                                        QStringLiteral("林舟借着换岗的空当混入城中。"),
                                        Json{{"participantNames", {"林舟", "沈雁"}}, {"consequence", "信物被调包"}},
                                        QStringLiteral("ai"));
    // Index 1 is the second chapter. Only this event is tied to a chapter; the next one is left
    // without.
    story.exec(QStringLiteral("UPDATE story_blocks SET chapter_id = ? WHERE id = ?"), {SqlValue(chapters.at(1)), SqlValue(gate)});
    story.addBlock(work, QStringLiteral("event"), QStringLiteral("茶楼相认"), QStringLiteral("苏晚在茶楼认出林舟。"),
                   Json{{"participantNames", {"苏晚"}}});

    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    const std::shared_ptr<AppSettingsNotifier> settings = demo.settings;
    ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("desktop-rail-outline")));

    // Two themes by two languages make four passes, tagged from warm_paper-en to night_voyage-zh;
    // the tag keeps their picture names apart.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const AppLocaleSetting language : {AppLocaleSetting::en, AppLocaleSetting::zh}) {
            const QString tag = QStringLiteral("%1-%2").arg(QLatin1String(preset),
                                                            language == AppLocaleSetting::zh ? QStringLiteral("zh") : QStringLiteral("en"));
            SCOPED_TRACE(tag.toStdString());
            e2e::applyLook(*settings, preset, language == AppLocaleSetting::zh);
            lookSettle();

            e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-outline")));
            LibraryGraphPage *page = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                for (LibraryGraphPage *candidate : window->findChildren<LibraryGraphPage *>()) {
                    if (candidate->isVisible()) page = candidate;
                }
                // Asked again until the outline has loaded: before, the beat is not known yet.
                if (page && !page->chapterPlanner()) {
                    page->body()->clearRhythmMinorPlanner();
                    page->body()->openRhythmMinorPlanner(beatNode);
                }
                // A planner that exists but is still loading does not end the wait. The comma
                // expression in the failure message takes a picture and then streams an empty
                // text; it runs only when the assertion fails.
                return page && page->chapterPlanner() && !page->chapterPlanner()->loading();
            })) << "the minor beat's planner did not open" << (lookPicture(*window, QStringLiteral("app-planner-failed-") + tag), "");
            RhythmTreeChapterPlannerDrawer *drawer = page->chapterPlanner();
            // The condition is never true, so this is a plain pause of 400 ms and its result is
            // ignored.
            test::waitUntil([] { return false; }, 400);
            lookPicture(*window, QStringLiteral("app-planner-drawer-") + tag);

            e2e::click(visibleChild(drawer, QStringLiteral("rhythm-expand-chapters")));
            QWidget *outlines = e2e::waitObject(window, QStringLiteral("planner-dialog-outlines"));
            ASSERT_TRUE(outlines);
            lookPicture(*window, QStringLiteral("app-planner-expansion-") + tag);
            e2e::click(outlines);
            QWidget *start = e2e::waitObject(window, QStringLiteral("planner-dialog-yes"));
            ASSERT_TRUE(start);
            lookPicture(*window, QStringLiteral("app-planner-consent-") + tag);
            e2e::click(start);
            ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("rhythm-ai-chapter-summary-3"), 30000))
                << "the outline review did not open";
            lookPicture(*window, QStringLiteral("app-planner-review-") + tag);
            // The review is left by cancel, and the drawer must stop being busy before the
            // remaining sheets are closed and the next dialog is opened from it.
            e2e::click(e2e::waitObject(window, QStringLiteral("rhythm-ai-chapter-cancel")));
            ASSERT_TRUE(test::waitUntil([&] { return !drawer->busy(); }));
            ASSERT_TRUE(closeSheets(window));

            QWidget *edit = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                // The card is fetched anew on each poll, since it may be null or its edit button
                // not yet visible. Its argument is the chapter number, matching the dialog
                // rhythm-chapter-edit-1.
                QWidget *card = drawer->card(1);
                edit = card ? visibleChild(card, QStringLiteral("rhythm-planner-edit")) : nullptr;
                return edit != nullptr;
            }));
            e2e::click(edit);
            ASSERT_TRUE(e2e::waitObject(window, QStringLiteral("rhythm-chapter-edit-1")));
            lookPicture(*window, QStringLiteral("app-planner-edit-") + tag);
            ASSERT_TRUE(closeSheets(window));

            e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-aiWorkbench")));
            e2e::click(e2e::waitObject(window, QStringLiteral("library-ai-workbench-tab-events")));
            QWidget *events = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                // Either event is enough: the first visible summary ends the wait.
                events = visibleChild(window, QStringLiteral("library-event-summary"));
                return events != nullptr;
            })) << "the events tab shows no event";
            test::waitUntil([] { return false; }, 200);
            lookPicture(*window, QStringLiteral("app-workbench-events-") + tag);
            // A second click on the same rail button gives it two clicks in each pass, so the next
            // pass does not start with one click outstanding.
            e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-aiWorkbench")));
            lookSettle();
        }
    }
}

} // namespace
