/*
 * Exercises the desktop top bar and its helpers: tab labels and save markers, tab dragging, work
 * actions, glyphs, the immersive exit pill, panel geometry and handoff preparation. Several tests
 * fill a DesktopBookmarkBarState, pass it to setState and read the result back from child widgets
 * found by work id, action key or object name. The drag test also runs the DesktopTabsController
 * that holds the order. The handoff test puts a session fake and a backup fake under
 * prepareDesktopHandoff and turns what it throws into user text. Locale, theme and writing-session
 * state reach beyond one object, so a test that depends on one sets it first.
 */
#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_work_actions.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/story/data/writing_session_store.h"
#include "shared/domain/app_exception.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(DesktopTopBarTest, TabsShowTheirLabelAndSaveState) {
    struct Row {
        const char *locale;
        QString title;
        OpenEditorSaveStatus status;
        QString label;
        std::optional<QString> tooltip; // none: no marker
    };
    using S = OpenEditorSaveStatus;
    // An empty title, a title of spaces plus the ideographic space U+3000, and the title 作品 all
    // come out as Work in English, while in Chinese 作品 stays as it is. Markup in a title must
    // reach the tab as literal characters.
    const std::vector<Row> rows = {
        {"en", QStringLiteral("The Salt Road"), S::clean, QStringLiteral("The Salt Road"), std::nullopt},
        {"en", QString(), S::dirty, QStringLiteral("Work"), QStringLiteral("Unsaved changes")},
        {"en", QStringLiteral("  \u3000"), S::saving, QStringLiteral("Work"), QStringLiteral("Saving")},
        {"en", QStringLiteral("作品"), S::failed, QStringLiteral("Work"), QStringLiteral("Save failed")},
        {"zh", QStringLiteral("作品"), S::dirty, QStringLiteral("作品"), QStringLiteral("有未保存修改")},
        {"zh", QStringLiteral("<b>x</b>"), S::saving, QStringLiteral("<b>x</b>"), QStringLiteral("正在保存")},
        {"zh", QStringLiteral("盐路"), S::failed, QStringLiteral("盐路"), QStringLiteral("保存失败")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label.toStdString() + " " + row.locale);
        // Opened before the bar is built and kept for the whole pass, because label and tooltip
        // are both checked in this row's language.
        LocaleScope locale{QString::fromLatin1(row.locale)};
        DesktopBookmarkBar bar;
        bar.resize(1200, 50);
        // isVisible() is true only when a widget and its ancestors are shown, so without this the
        // marker check would fail for each unsaved row, whatever the bar did.
        bar.show();
        DesktopBookmarkBarState state;
        state.tabs = {{QStringLiteral("w1"), row.title, QStringLiteral("/library/work/w1")}};
        state.saveStatuses.insert(QStringLiteral("w1"), row.status);
        bar.setState(state);
        DesktopBookmarkTab *tab = bar.workTab(QStringLiteral("w1"));
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->text(), row.label);
        EXPECT_EQ(tab->accessibleName(), row.label);
        QLabel *marker = bar.findChild<QLabel *>(QStringLiteral("desktop-tab-save-status-w1"));
        // The marker label exists for a clean tab too and is merely hidden, so the lookup must
        // succeed in every row.
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->isVisible(), row.tooltip.has_value());
        if (row.tooltip) {
            EXPECT_EQ(marker->toolTip(), *row.tooltip);
        }
    }
}

TEST(DesktopTopBarTest, ADraggedTabMovesInTheControllerAndIsNoTap) {
    struct Row {
        // from is the tab's place before the move and to its place afterwards: 0 to 2 takes a from
        // the front to the end and gives b, c, a.
        int from, to;
        QStringList order;
    };
    const std::vector<Row> rows = {
        {0, 2, {"b", "c", "a"}}, {2, 0, {"c", "a", "b"}}, {0, 1, {"b", "a", "c"}}, {1, 2, {"a", "c", "b"}}, {1, 1, {"a", "b", "c"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + "->" + std::to_string(row.to));
        DesktopTabsController tabs;
        for (const char *id : {"a", "b", "c"}) tabs.observeLocation(DesktopTabsController::workLocation(QString::fromLatin1(id)));
        // reorder is not given the final index directly; reorderTarget converts it first, and the
        // two must agree. The row 1 to 1 checks that a tab dropped on its own place changes
        // nothing.
        tabs.reorder(row.from, DesktopBookmarkBar::reorderTarget(row.from, row.to));
        QStringList order;
        for (const DesktopWorkTab &tab : tabs.tabs()) order << tab.workId;
        EXPECT_EQ(order, row.order);
    }

    // Dragging the first tab past the others reports its final place and selects nothing.
    DesktopBookmarkBar bar;
    bar.resize(1200, 50);
    bar.show();
    DesktopBookmarkBarState state;
    for (const char *id : {"a", "b", "c"}) state.tabs << DesktopWorkTab{QString::fromLatin1(id), QStringLiteral("Title"), {}};
    bar.setState(state);
    // Lets pending show and layout events run, since the points below are taken from the tabs'
    // real rectangles.
    QCoreApplication::processEvents();
    QSignalSpy moved(&bar, &DesktopBookmarkBar::tabMoved);
    QSignalSpy selected(&bar, &DesktopBookmarkBar::tabSelected);
    DesktopBookmarkTab *first = bar.workTab(QStringLiteral("a"));
    const QPoint start = first->rect().center();
    // sendEvent delivers straight to the first tab without hit testing, so the point is in that
    // tab's own coordinates even when the pointer is far outside it. A move names NoButton as its
    // cause and reports the held button in buttons, which is how Qt describes a drag.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, first->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(first, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Thirty pixels sideways with the button held are enough to turn the press into a drag.
    send(QEvent::MouseMove, start + QPoint(30, 0), Qt::LeftButton);
    EXPECT_TRUE(bar.isDraggingTab());
    // first is used again after this call, so the rebuild must also keep the dragged tab's widget
    // and not replace it.
    bar.setState(state); // a rebuild under the drag keeps the dragged order
    // mapFrom needs an ancestor of first, so this relies on the tabs sharing one parent. The
    // target lies 40 pixels right of the centre of c, past the middle of the last tab.
    send(QEvent::MouseMove, first->mapFrom(bar.workTab(QStringLiteral("c"))->parentWidget(),
                                           bar.workTab(QStringLiteral("c"))->geometry().center() + QPoint(40, 0)),
         Qt::LeftButton);
    // The point is worked out again because the move may have shifted the tabs.
    send(QEvent::MouseButtonRelease, first->mapFrom(bar.workTab(QStringLiteral("c"))->parentWidget(),
                                                    bar.workTab(QStringLiteral("c"))->geometry().center() + QPoint(40, 0)),
         Qt::NoButton);
    // The whole gesture gives one signal, with the start index 0 and the final index 2, the same
    // kind of pair that the rows above pass through reorderTarget.
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2);
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_FALSE(bar.isDraggingTab());
}

TEST(DesktopTopBarTest, WorkActionsNeedAChapterAndTheirService) {
    LocaleScope english(QStringLiteral("en"));
    struct Row {
        bool chapter, reader, publish, sync;
        // Both lists follow the order in which workActions returns the entries: reader preview,
        // publish, sync.
        QList<bool> enabled;
        QStringList labels;
    };
    const QString read = QStringLiteral("Reader preview");
    const QString readLater = QStringLiteral("Create a chapter to preview");
    const QString publish = QStringLiteral("Publish / submit");
    const QString publishLater = QStringLiteral("Create a chapter to publish");
    const QString sync = QStringLiteral("Scan to continue on phone");
    // Only a missing chapter changes the wording. The first row has every service and still
    // disables all three entries; preview and publish then ask for a chapter, while sync keeps its
    // text. A missing service just disables its own entry, as the last row shows with publish
    // alone switched off.
    const std::vector<Row> rows = {
        {false, true, true, true, {false, false, false}, {readLater, publishLater, sync}},
        {true, true, true, true, {true, true, true}, {read, publish, sync}},
        {true, false, false, false, {false, false, false}, {read, publish, sync}},
        {true, true, false, true, {true, false, true}, {read, publish, sync}},
    };
    for (const Row &row : rows) {
        DesktopBookmarkBarState state;
        state.hasWork = true;
        state.hasChapter = row.chapter;
        state.readerAvailable = row.reader;
        state.publishAvailable = row.publish;
        state.syncAvailable = row.sync;
        DesktopBookmarkBar bar;
        bar.setState(state);
        // workActions is static and gets nothing but the state, so its list can be compared with
        // the buttons that the bar set from the same state.
        const QList<DesktopBookmarkBar::WorkAction> actions = DesktopBookmarkBar::workActions(state);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(actions.at(i).key.toStdString());
            EXPECT_EQ(actions.at(i).enabled, row.enabled.at(i));
            EXPECT_EQ(actions.at(i).label, row.labels.at(i));
            QToolButton *button = bar.actionButton(actions.at(i).key);
            EXPECT_EQ(button->isEnabled(), row.enabled.at(i));
            EXPECT_EQ(button->toolTip(), row.labels.at(i));
            EXPECT_EQ(button->accessibleName(), row.labels.at(i));
        }
    }
    // The entries read the catalogue; the settings entry has its own pair.
    DesktopBookmarkBar bar;
    EXPECT_EQ(bar.actionButton(QStringLiteral("desktop-top-academy"))->accessibleName(), QStringLiteral("Academy"));
    EXPECT_EQ(bar.actionButton(QStringLiteral("desktop-top-user"))->accessibleName(), QStringLiteral("Me"));
    EXPECT_EQ(bar.actionButton(QStringLiteral("desktop-top-settings"))->accessibleName(), QStringLiteral("Settings"));
}

// The bar is applied on every new location but draws a glyph only when it changes: each still
// follows the window state, the work actions' state, a new tab and the theme.
TEST(DesktopTopBarTest, GlyphsFollowTheStateAndTheTheme) {
    ThemeService *themes = ThemeService::instance();
    themes->apply(AppAppearanceState::defaults());
    // icon().pixmap(size) asks for the Normal mode, so a difference between two pictures comes
    // from the icon the bar has set and not from Qt greying out a disabled button.
    const auto picture = [](QAbstractButton *button) { return button->icon().pixmap(QSize(18, 18)).toImage(); };
    DesktopBookmarkBar bar;
    QToolButton *maximize = bar.findChild<QToolButton *>(QStringLiteral("desktop-window-maximize"));
    QToolButton *read = bar.actionButton(QStringLiteral("desktop-top-read"));
    QToolButton *settings = bar.actionButton(QStringLiteral("desktop-top-settings"));
    ASSERT_TRUE(maximize && read && settings);
    // The baselines come from a bar that has had no setState yet: not full screen, and with
    // nothing to read.
    const QImage windowed = picture(maximize);
    const QImage readDisabled = picture(read);
    const QImage settingsLight = picture(settings);

    DesktopBookmarkBarState state;
    state.windowFullScreen = true;
    state.hasWork = state.hasChapter = state.readerAvailable = true;
    bar.setState(state);
    EXPECT_NE(picture(maximize), windowed);
    EXPECT_NE(picture(read), readDisabled);
    // Dropping the chapter alone must bring back the disabled reader glyph, although the work and
    // the reader service stay set.
    state.windowFullScreen = state.hasChapter = false;
    bar.setState(state);
    EXPECT_EQ(picture(maximize), windowed);
    EXPECT_EQ(picture(read), readDisabled);

    // A tab closed and opened again gets a fresh close button, drawn again.
    state.tabs = {{QStringLiteral("w1"), QStringLiteral("One"), QStringLiteral("/library/work/w1")}};
    bar.setState(state);
    state.tabs.clear();
    bar.setState(state);
    // Widgets released with deleteLater are destroyed only when this event is handled. Otherwise
    // the lookup below could find the old close button, icon included, and prove nothing about the
    // new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.tabs = {{QStringLiteral("w1"), QStringLiteral("One"), QStringLiteral("/library/work/w1")}};
    bar.setState(state);
    QToolButton *close = bar.findChild<QToolButton *>(QStringLiteral("desktop-tab-close-w1"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->icon().isNull());

    themes->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("night_voyage")}));
    // No setState comes between the theme change and this check, so the bar must redraw on the
    // theme change alone.
    EXPECT_NE(picture(settings), settingsLight);
    // ThemeService is a shared instance: going back to the defaults checks the reverse change and
    // also keeps the night theme from leaking into later tests.
    themes->apply(AppAppearanceState::defaults());
    EXPECT_EQ(picture(settings), settingsLight);
}

TEST(DesktopTopBarTest, ImmersionHidesTheBarBehindAnExitPill) {
    LocaleScope chinese(QStringLiteral("zh"));
    QWidget host;
    host.resize(1000, 700);
    auto *bar = new DesktopBookmarkBar(&host);
    // The host must be on screen before the bar is concealed, or the pill could not count as
    // visible.
    host.show();
    QSignalSpy exit(bar, &DesktopBookmarkBar::immersiveExitRequested);
    bar->setConcealed(true);
    QWidget *pill = bar->immersiveExitButton();
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("退出沉浸  Esc"));
    EXPECT_EQ(pill->geometry().top(), 10);
    // QRect::right() is left plus width minus one, so a gap of 14 inside the 1000 wide host gives
    // 985.
    EXPECT_EQ(pill->geometry().right(), 1000 - 14 - 1);
    // The click has to emit one request; the test then ends the concealment itself, as a receiver
    // of the signal would.
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(exit.size(), 1);
    bar->setConcealed(false);
    EXPECT_FALSE(pill->isVisible());
}

TEST(DesktopTopBarTest, ReaderPreviewStandsBesideItsButtonBelowTheBar) {
    struct Row {
        const char *name;
        QSize window;
        std::optional<QRect> anchor;
        QRect expected;
    };
    // The panel's right edge stands 10 left of the anchor, at 990 in the first row, so x is 990 −
    // 384 = 606. In the low window the height rule gives 300 − 72 = 228, but starting at 76 and
    // keeping 12 free at the bottom leaves 212. Without an anchor the right gap is 62 and the
    // panel is centred vertically: (700 − 628) / 2 = 36.
    const std::vector<Row> rows = {
        // h = 700 − 72; width 32 % of 1200 = 384; centred on the button, but below the bar the
        // button is on: 8 under its bottom edge.
        {"700 high, button at the top", {1200, 700}, QRect(1000, 6, 38, 38), QRect(1200 - (1200 - 1000 + 10) - 384, 52, 384, 628)},
        {"a low window shortens it below a deep bar", {1200, 300}, QRect(1000, 30, 38, 38),
         QRect(1200 - (1200 - 1000 + 10) - 384, 76, 384, 300 - 76 - 12)},
        {"without an anchor", {1200, 700}, std::nullopt, QRect(1200 - 62 - 384, 36, 384, 628)},
        {"tall window: at most 760, centred on the button", {1000, 1000}, QRect(900, 500, 38, 38),
         QRect(1000 - 110 - 320, 519 - 380, 320, 760)},
        {"narrow window: at least 300 wide, 12 from the right", {600, 900}, QRect(595, 880, 4, 4),
         QRect(600 - 15 - 300, 900 - 760 - 12, 300, 760)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The last row meets several limits at once. 32 % of 600 is 192, raised to 300; 900 − 72
        // is 828, cut to 760. Centred on the button, the top would be 882 − 380 = 502 and the
        // panel would leave the window, so it moves up to 128.
        EXPECT_EQ(desktopReaderPreviewGeometry(row.window, row.anchor), row.expected);
    }
    // The dialog is a square that keeps 24 free above and below: 600 − 48 = 552, with x at (1000 −
    // 552) / 2 = 224. In the larger window 1400 − 48 exceeds the cap of 640.
    EXPECT_EQ(desktopSubmitDialogGeometry({1000, 600}), QRect(224, 24, 552, 552));
    EXPECT_EQ(desktopSubmitDialogGeometry({2000, 1400}).size(), QSize(640, 640));
}

// Session fake whose state is a plain field that a test can change at any moment, even while a
// backup runs. It emits no signal on a change, so the code under test notices one only by calling
// state() again.
class HandoffSession final : public UserSessionController {
public:
    UserSessionState state() const override { return current; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    // The token is the same for each id, so a switch from u-1 to u-2 shows only in the identity.
    void signIn(const QString &id) {
        UserIdentity identity;
        identity.kind = UserIdentityKind::authenticated;
        identity.id = id;
        current.status = UserSessionStatus::authenticated;
        current.identity = identity;
        current.jwt = QStringLiteral("token");
    }
    void signOut() {
        // Starting from an empty state drops the identity and token of the last account as well.
        current = UserSessionState{};
        current.status = UserSessionStatus::anonymous;
    }
    UserSessionState current;
};

// Backup fake that counts the run, then calls the hook, then fails or returns a revision made from
// the work id.
class ScriptedBackup final : public DesktopHandoffBackup {
public:
    QCoro::Task<QString> backupForHandoff(QString workId) override {
        // Counted first, so a run that throws is still a run.
        ++runs;
        if (during) during();
        // Because this function is a coroutine, the exception is kept in the task and reaches the
        // caller when it awaits the result.
        if (failure) throw AppException(QStringLiteral("cloud_backup_handoff_revision_not_verified"), *failure);
        co_return QStringLiteral("rev-") + workId;
    }
    std::function<void()> during;
    std::optional<QString> failure;
    int runs = 0;
};

TEST(DesktopTopBarTest, HandoffPrepareChecksEachStepInTurn) {
    // The ready row expects an anchor without any saved position, so whatever earlier tests left
    // in the store has to go.
    WritingSessionStore::resetForTesting();
    struct Row {
        const char *name;
        const char *locale;
        bool signedIn;
        bool flushes;
        bool stillActive;
        std::function<void(HandoffSession &)> duringBackup;
        std::optional<QString> backupFailure;
        std::optional<QString> error;
    };
    // Each refused row breaks a single step, so its text shows which step stopped the handoff.
    // When the backup fails, the text loses its "Bad state: " prefix but keeps the markup exactly
    // as written.
    const std::vector<Row> rows = {
        {"signed out", "zh", false, true, true, {}, {}, QStringLiteral("请先登录后再同步。")},
        {"signed out in English", "en", false, true, true, {}, {}, QStringLiteral("Sign in before syncing.")},
        {"the editor did not save", "zh", true, false, true, {}, {}, QStringLiteral("编辑器尚未保存成功，请重试。")},
        {"another tab meanwhile", "zh", true, true, false, {}, {}, QStringLiteral("当前作品已切换，请重新打开同步。")},
        {"another account after the backup", "zh", true, true, true, [](HandoffSession &s) { s.signIn(QStringLiteral("u-2")); },
         {}, QStringLiteral("登录账户已改变，请重新同步。")},
        {"signed out during the backup", "en", true, true, true, [](HandoffSession &s) { s.signOut(); }, {},
         QStringLiteral("The signed-in account changed. Sync again.")},
        {"the backup fails", "en", true, true, true, {}, QStringLiteral("Bad state: revision <b>not</b> verified"),
         QStringLiteral("revision <b>not</b> verified")},
        {"ready", "en", true, true, true, {}, {}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LocaleScope locale{QString::fromLatin1(row.locale)};
        auto session = std::make_shared<HandoffSession>();
        if (row.signedIn) session->signIn(QStringLiteral("u-1"));
        auto backup = std::make_shared<ScriptedBackup>();
        backup->failure = row.backupFailure;
        // The hook runs inside the backup, after the first session check has passed, so only a
        // second look at the session can notice the change.
        if (row.duringBackup) backup->during = [session, during = row.duringBackup] { during(*session); };
        DesktopHandoffPrepareSteps steps;
        steps.session = session;
        steps.backup = backup;
        const bool flushes = row.flushes;
        steps.flush = [flushes]() -> QCoro::Task<bool> { co_return flushes; };
        const bool active = row.stillActive;
        steps.stillActive = [active] { return active; };
        std::optional<WritingHandoffSnapshot> snapshot;
        std::optional<QString> error;
        // Either snapshot or error is filled. The text has to be made inside the handler, where
        // current_exception() still refers to the caught exception.
        try {
            snapshot = blockingWait(prepareDesktopHandoff(std::move(steps), QStringLiteral("w1"), QStringLiteral("c1")));
        } catch (...) {
            error = desktopHandoffFailureText(std::current_exception());
        }
        EXPECT_EQ(error, row.error);
        if (!row.error) {
            ASSERT_TRUE(snapshot);
            EXPECT_EQ(snapshot->revisionToken, QStringLiteral("rev-w1"));
            EXPECT_EQ(snapshot->anchor, Json::parse(R"({"workId":"w1","chapterId":"c1","nodePath":[],"cursorOffset":0,"paragraphAnchor":""})"));
        }
        // Nothing is backed up once an earlier step refused.
        EXPECT_EQ(backup->runs, (row.signedIn && row.flushes && row.stillActive) ? 1 : 0);
    }
}

} // namespace
