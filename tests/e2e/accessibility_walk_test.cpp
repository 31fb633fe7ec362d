/*
 * Walks the running application through its accessibility tree and fails for controls that a
 * screen reader would announce with no name or with an internal id. Tables of pages drive most of
 * it: an entry has a function that reaches the page and a list of openers, and the fixture's
 * walkTable visits it, runs the openers through press, collects what a11yWalkAll finds and reports
 * it without repeats at the end. The remaining tests press controls through their accessible
 * actions or by key and then check focus, selection and the current location. State is shared
 * through the fixture's one main window, so helpers close leftover popups and sheets before they
 * navigate, and a page's reach function has to work when it is called again. A derived fixture
 * seeds a fake back end and signs in before running the same kind of tables.
 */
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/ai/presentation/chapter_analysis_review_sheet.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/cover/presentation/text_effects/cover_text_style_sheet.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/story/domain/plumet_work.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/reader/presentation/reader_page.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/bond_graph_format.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/tree_graph_view.h"
#include "shared/presentation/shared_drawers.h"
#include "l10n/localization_runtime.h"
#include "fake_back_end.h"
#include "test_support.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDateTime>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace inkvale;

namespace {

// A control a screen reader announces with nothing to say, or with an id.
struct A11yFault {
    // Where the control was met: the table's page name, or "page / opener" when something had been
    // opened over it. It is left out of the key walkTable compares, so a control met on several
    // pages is reported with the first of them.
    QString page;
    QString className;
    QString objectName;
    // The steps from the top-level window down to the control, joined by " > " and built by
    // a11yStep. It tells apart controls of the same class and object name that sit in different
    // places.
    QString path;
    // The trimmed accessible name. Empty means the control says nothing; otherwise it holds the id
    // that would be read out, and walkTable words its message by that difference.
    QString name;
};

// Roles that count as interactive on their own, with no look at state or focus. List items, tree
// items and cells are left out because a11yIsInteractive accepts them only when they can be
// selected or focused. The diagnostic dump uses this narrower test directly, so such rows do not
// appear in it.
bool a11yRoleIsInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::HotkeyField:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Items count when they can be chosen; a plain widget counts when it takes keyboard focus,
// since then a screen reader lands on it (scroll areas take focus only to scroll).
bool a11yIsInteractive(QAccessibleInterface *face) {
    // The order goes from cheap to specific: the role alone, then the state of item roles, then
    // the widget behind the interface. An item role is settled by its state and does not go on to
    // the widget test.
    const QAccessible::Role role = face->role();
    if (a11yRoleIsInteractive(role)) return true;
    if (role == QAccessible::ListItem || role == QAccessible::TreeItem || role == QAccessible::Cell) {
        return face->state().selectable || face->state().focusable;
    }
    // An interface with no widget behind it gives null here and does not count. A widget has to
    // accept Tab focus, so one that takes focus by click alone is passed over. A window is passed
    // over too, since it is a frame around controls and not a control.
    auto *widget = qobject_cast<QWidget *>(face->object());
    if (!widget || !(widget->focusPolicy() & Qt::TabFocus) || widget->isWindow()) return false;
    if (qobject_cast<QAbstractScrollArea *>(widget)) return false;
    // These are the general roles a custom widget may report. A focusable widget with one of them
    // still stops the keyboard, so it needs a name although its role does not call it a button or
    // a field.
    return role == QAccessible::Client || role == QAccessible::Grouping || role == QAccessible::Pane ||
           role == QAccessible::Canvas || role == QAccessible::Graphic;
}

// An id such as "app-root-nav-55d0", "desktop-bookshelf-swiper" or an icon's "alignLeft" read
// out in place of a name.
bool a11yNameIsAnId(const QString &name, const QObject *object) {
    // The lookahead asks for at least one lower-case letter, so "2024-05" is not taken for an id
    // while "app-root-nav-55d0" is. A space or a capital breaks the match, so "Editor settings"
    // passes. A wholly lower-case word with a hyphen, such as "sign-in", matches as well, so a
    // name of that form is reported.
    static const QRegularExpression dashed(QStringLiteral("^(?=.*[a-z])[a-z0-9]+(?:[-_][a-z0-9]+)+\\z"));
    // A lower-case start followed by a capital: "alignLeft" matches, "Align left" and "Chapter" do
    // not. Both patterns are static, so they are compiled on the first call and reused over the
    // many nodes of a walk.
    static const QRegularExpression camel(QStringLiteral("^[a-z]+[A-Z][A-Za-z0-9]*\\z"));
    // The comparison with the object name catches ids of a single plain word, which neither
    // pattern would match. An item without an object is judged by the patterns alone.
    return (object && !object->objectName().isEmpty() && name == object->objectName()) ||
           dashed.match(name).hasMatch() || camel.match(name).hasMatch();
}

// Items of a view have no object of their own: they are named after the view and their row.
QString a11yStep(QAccessibleInterface *face, QObject *owner, int index) {
    // Builds one step of a path, for example "QToolButton#desktop-top-user" for a named widget or
    // "item[3]" for the fourth item of a view. Ordinary widgets carry no index, so their path does
    // not change when a sibling is added before them.
    QObject *object = face->object();
    if (!object) return QStringLiteral("item[%1]").arg(index);
    QString step = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty()) step += QLatin1Char('#') + object->objectName();
    // A child that reports its parent's object would otherwise give the same step as its siblings,
    // so the row is added to keep the paths apart.
    if (object == owner) step += QStringLiteral("[%1]").arg(index);
    return step;
}

// Goes depth first from one interface and appends what it finds to faults. The owner is the
// nearest object above the node: children without an object borrow its class and object name for
// the report. Returning early drops the whole subtree, not just the node.
void a11yWalk(QAccessibleInterface *face, const QString &path, QObject *owner, int index, const QString &page,
              QList<A11yFault> &faults, int depth = 0) {
    // The depth limit ends the recursion even if interfaces were to lead back to one another. A
    // null or no longer valid child is skipped, since the window can rebuild controls between
    // steps.
    if (!face || !face->isValid() || depth > 64) return;
    // Both visibility tests are needed: the first asks the interface, which also covers items with
    // no widget, and the second asks the widget itself. What is hidden cannot be met by a screen
    // reader, so its missing name is no fault.
    if (face->state().invisible) return;
    QObject *object = face->object();
    if (auto *widget = qobject_cast<QWidget *>(object); widget && !widget->isVisible()) return;
    const QString here = (path.isEmpty() ? QString() : path + QStringLiteral(" > ")) + a11yStep(face, owner, index);
    // For an item of a view this is the view, and it is also what the children receive as their
    // owner. A nested item therefore still reports the view it belongs to.
    QObject *shown = object ? object : owner;
    const QString className = shown ? QString::fromLatin1(shown->metaObject()->className()) : QString();
    const QString objectName = shown ? shown->objectName() : QString();
    // Trimmed so that a name of nothing but spaces counts as empty.
    const QString name = face->text(QAccessible::Name).trimmed();
    if (a11yIsInteractive(face)) {
        if (qEnvironmentVariableIsSet("INKVALE_A11Y_DUMP")) std::fprintf(stderr, "      %s \"%s\"\n", qPrintable(here), qPrintable(name));
        // An interactive control is at fault with no name or with an id for a name. A container,
        // in the branch below, may be unnamed and is at fault only with an id; static text is
        // exempt there because its words are its content.
        if (name.isEmpty() || a11yNameIsAnId(name, object)) faults.append({page, className, objectName, here, name});
    } else if (object && face->role() != QAccessible::StaticText && !name.isEmpty() && a11yNameIsAnId(name, object)) {
        // A container's name is read when focus enters it: no ids there either.
        faults.append({page, className, objectName, here, name});
    }
    const int count = face->childCount();
    for (int i = 0; i < count; ++i) a11yWalk(face->child(i), here, shown, i, page, faults, depth + 1);
}

// Every visible window of the application: the main window with its layers, and popups.
void a11yWalkAll(const QString &page, QList<A11yFault> &faults) {
    // Popups such as menus are top-level widgets of their own, so walking the main window alone
    // could miss them. Each walk starts with an empty path and no owner, which makes the window
    // the first step of its paths.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        a11yWalk(QAccessible::queryAccessibleInterface(top), {}, nullptr, 0, page, faults);
    }
}

// Gives an empty string when the widget has no interface, so callers can compare the result
// without a null check. The name is returned untrimmed.
QString a11yName(QWidget *widget) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// A visible control of the window or its popups, by accessible name or object name.
QWidget *a11yControl(QWidget *window, const QString &key) {
    // Candidates from an open popup come first, so when a menu and the page behind it both hold a
    // control of that name, the one on top is returned. The popup's descendants are searched, not
    // the popup itself.
    QList<QWidget *> candidates;
    if (QWidget *popup = QApplication::activePopupWidget()) candidates << popup->findChildren<QWidget *>();
    candidates << window->findChildren<QWidget *>();
    // Over a sheet, only its surface can be reached.
    QWidget *within = nullptr;
    // With a sheet open, a control of the main window that lies outside it is refused, as a
    // pointer could not reach it either. This is why go closes overlays before it looks for
    // something on a page.
    if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window)) within = frame;
    for (QWidget *w : std::as_const(candidates)) {
        if (!w->isVisible() || (w->objectName() != key && a11yName(w) != key)) continue;
        // The limit applies to widgets of the main window alone. A menu opened from a sheet is a
        // window of its own, where isAncestorOf is false, so without the window comparison its
        // controls would be refused.
        if (within && w->window() == window && !within->isAncestorOf(w)) continue;
        return w;
    }
    return nullptr;
}

// A snapshot taken before and after a step to see whether something appeared or went. The pointers
// serve for comparison and are not dereferenced, so they may outlive their widgets. A control that
// was destroyed and built again usually has another address and counts as a change.
QSet<QWidget *> a11yVisibleWidgets(QWidget *window) {
    QSet<QWidget *> shown;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isVisible()) shown.insert(w);
    }
    return shown;
}

// Sends the click where a pointer would land. A card may hold a label or icon at its centre, and
// that child receives the press, so the test also covers whether the press gets through to the
// card.
void a11yClick(QWidget *widget) {
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(at);
    // If something unrelated lies over the centre, or no child is found there, the event goes to
    // the widget itself. The point is mapped again from window coordinates, because a mouse event
    // carries a position relative to its receiver.
    if (!target || (target != widget && !widget->isAncestorOf(target))) target = widget;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

// The node the keyboard is on: focused where the canvas tracks focus, else selected.
QAccessibleInterface *a11yCurrentNode(QGraphicsView *canvas) {
    // Two passes, so that a focused node anywhere in the list wins over a selected one that comes
    // earlier. With one combined pass, a node still selected from before could be returned in
    // place of the one the arrows moved to.
    const QList<QAccessibleInterface *> nodes = e2e::canvasNodes(canvas);
    for (QAccessibleInterface *node : nodes) {
        if (node->state().focused) return node;
    }
    for (QAccessibleInterface *node : nodes) {
        if (node->state().selected) return node;
    }
    return nullptr;
}

// Prints the visible controls to stderr when a step fails, so that the log shows what could have
// been pressed instead. Disabled ones are marked, because a press on them is a common reason for
// nothing to happen.
void a11yDump(QWidget *window) {
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        if (!face || !a11yRoleIsInteractive(face->role())) continue;
        std::fprintf(stderr, "    %s [%s] \"%s\"%s\n", w->metaObject()->className(), qPrintable(w->objectName()),
                     qPrintable(face->text(QAccessible::Name)), w->isEnabled() ? "" : " (disabled)");
    }
}

// A page of the table: how to reach it, then the controls on it that open a sheet, a
// panel or a menu, by accessible name or object name.
struct A11yPage {
    // Used in failure messages and matched exactly against the INKVALE_A11Y_PAGES list, so a comma
    // in it would keep it from being chosen there.
    QString name;
    // Returns true once the page is on screen. It runs more than once for a page: before the walk,
    // after an opener that led elsewhere, and before the canvas and keyboard checks. It therefore
    // has to start from whatever state the window is in.
    std::function<bool()> reach;
    // Each entry is one path from the page, its steps joined by " > ", such as
    // "desktop-rail-more-actions > Rename". Steps follow the forms press understands: a name, or a
    // "key:", "tab:" or "node:" prefix.
    QStringList openers;
    // The object name the canvas whose nodes the keyboard must reach begins with.
    QString canvas;
    // What the keyboard alone must do on the page once it is reached (turn a page, move a layer).
    std::function<void()> keyboard;
};

// The fixture holds one started application window for a test, with helpers to seed works,
// navigate, press controls and walk what is shown. Tests usually seed through the repositories
// first and then let the router open the result.
class AccessibilityWalkTest : public ::testing::Test {
protected:
    // The locale is fixed before the window starts, because controls are found by their English
    // names, such as "Continue writing" and "Chapter text". In another language these lookups
    // would time out.
    void SetUp() override {
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
        window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
    }

    // The order matters: a sheet or popup still open is closed while the engine runs, then the
    // shutdown is waited for, and only then is the window destroyed. Resetting the window first
    // would take the engine away from under its own shutdown.
    void TearDown() override {
        closeOverlays();
        if (window) blockingWait(window->engine()->shutdown());
        window.reset();
    }

    AppServiceRegistry &services() const { return window->engine()->rootView()->runtime()->services(); }

    // A work of that title with chapters of those titles, and where its page is.
    struct MadeWork {
        // The saved work and its chapters as the repository returned them, so tests can use their
        // ids. The chapters keep the order of the titles passed in, which lets first() stand for
        // the opening chapter.
        PlumetWork work;
        QList<PlumetChapter> chapters;
        // The address of the work page, for example "/library/work/abc" for the id "abc". Tests
        // add "/chapter/" and a chapter id to it.
        QString at;
    };
    // Saves through the repository and blocks on each call, so the work and its chapters exist
    // before the caller navigates. Chapters are created empty; a test that needs text saves it
    // afterwards.
    MadeWork makeWork(const QString &title, const QStringList &chapters) {
        auto works = services().get<StoryWorkspaceRepository>();
        PlumetWorkDraft draft;
        draft.title = title;
        MadeWork made;
        made.work = blockingWait(works->createWork(draft));
        for (const QString &chapter : chapters) made.chapters << blockingWait(works->addChapter(chapter, made.work.id));
        made.at = QStringLiteral("/library/work/") + made.work.id;
        return made;
    }
    AppRouter *router() const { return window->engine()->rootView()->router(); }

    // A work of two long chapters with a bookmark and a note in the first; where its reader is.
    QString makeReadWork() {
        // Seeds what the reader tests look for: text long enough to turn pages, one bookmark row
        // and one note row. It returns the address of the first chapter, which is why that chapter
        // is later expected to be the selected entry of the contents.
        auto works = services().get<StoryWorkspaceRepository>();
        const MadeWork made = makeWork(QStringLiteral("The Salt Road"), {QStringLiteral("Dawn"), QStringLiteral("Noon")});
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i) {
            paragraphs << QStringLiteral("The tide went out before the bells while the carts waited, line %1.").arg(i);
        }
        for (const PlumetChapter &chapter : made.chapters) {
            blockingWait(works->saveChapterMarkdownDocument(chapter.id, paragraphs.join(QStringLiteral("\n\n"))));
        }
        const PlumetChapter &dawn = made.chapters.first();
        auto state = services().get<ReaderLocalStateRepository>();
        // The bookmark belongs to the first chapter, so the drawer's Bookmarks tab has one row
        // with its remove button, which the Tab order check counts on.
        ReaderBookmarkSnapshot bookmark;
        bookmark.id = made.work.id + QStringLiteral("::") + dawn.id;
        bookmark.workId = made.work.id;
        bookmark.chapterId = dawn.id;
        bookmark.chapterTitle = dawn.title;
        bookmark.scrollOffset = 120;
        bookmark.createdAt = 1;
        blockingWait(state->upsertBookmark(bookmark));
        ReaderAnnotationSnapshot note;
        // The id repeats the place that the anchor below gives: paragraph 0, characters 4 to 8.
        // Change one and the other has to follow.
        note.id = made.work.id + QStringLiteral("::") + dawn.id + QStringLiteral("::p0::s4-8::n::1");
        note.workId = made.work.id;
        note.chapterId = dawn.id;
        note.chapterTitle = dawn.title;
        // In "The tide went out", the letters before offset 4 are "The" and a space, and the four
        // from 4 up to but not including 8 are "tide". That is the text stored as selectedText.
        note.anchor = ReaderAnchor{dawn.id, 0, 4, 8, 0, std::nullopt};
        note.selectedText = QStringLiteral("tide");
        note.body = QStringLiteral("Low water at the bells");
        note.type = ReaderAnnotationType::note;
        note.highlightColor = QStringLiteral("#D97745");
        note.createdAt = 1;
        note.updatedAt = 1;
        blockingWait(state->upsertAnnotation(note));
        return QStringLiteral("/reader/work/") + made.work.id + QStringLiteral("/chapter/") + dawn.id;
    }
    // The reader at `location` with its bars shown, as Return shows them.
    ReaderPage *openReaderWithBars(const QString &location) {
        // Opens the reader and waits for three things at once: the page is visible, its text has
        // been split into more than one page, and the focus is inside it. A key sent earlier could
        // go to the page that was there before.
        closeOverlays();
        router()->go(location);
        ReaderPage *reader = nullptr;
        test::waitUntil([&] {
            for (ReaderPage *page : window->findChildren<ReaderPage *>()) {
                if (page->isVisible() && page->isLoaded() && page->pageCount() > 1) reader = page;
            }
            return reader && reader->isAncestorOf(QApplication::focusWidget());
        }, 15000);
        // Null means no loaded reader appeared in time. If the reader loaded but the focus did not
        // arrive, it is still returned, and the caller's own checks decide.
        if (!reader) return nullptr;
        // Return is sent only while the bars are hidden, because the same key changes their state
        // when they are shown. The wait then asks for a progress of 1, so a button is not pressed
        // while the bars are still coming in.
        if (!reader->chromeVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        test::waitUntil([&] { return reader->chromeVisible() && reader->chrome()->progress() == 1; });
        return reader;
    }

    // Arrival is judged by a control with the given accessible or object name, not by the router's
    // location, since the location may change before the page is built. Overlays go first:
    // a11yControl would otherwise search only inside the open sheet and not find the page.
    bool go(const QString &location, const QString &shows) {
        closeOverlays();
        router()->go(location);
        return test::waitUntil([&] { return a11yControl(window.get(), shows) != nullptr; }, 10000);
    }

    // Counts popups and sheets. The utility dialogs are looked for separately, by the signed-in
    // fixture.
    bool overlayOpen() const {
        return QApplication::activePopupWidget() || AppSheetFrame::topmostIn(window.get());
    }

    // Takes layers off from the top: a popup before the sheet it may have been opened from. It
    // stops after eight turns, so a layer that refuses to close makes a later check fail and does
    // not hang the run.
    void closeOverlays() {
        for (int i = 0; i < 8 && overlayOpen(); ++i) {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
            } else if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get())) {
                frame->reject();
            }
            // A condition that stays false turns waitUntil into a plain pause. It is used in this
            // way throughout to let the application handle pending events, here the closing of the
            // layer, before it is asked again.
            test::waitUntil([] { return false; }, 30);
        }
    }

    // One step of an opener: "key:<sequence>" presses keys in the window; a name or object
    // name clicks that control, hovering its parent first where it shows on hover, or picks
    // the entry of an open menu.
    bool press(const QString &page, const QString &step) {
        // The prefixes are tried before names, and mid drops exactly their length: five characters
        // for "node:", four for "tab:" and "key:". So "node:Minor" looks for a canvas node whose
        // name begins with "Minor".
        if (step.startsWith(QLatin1String("node:"))) return pressNode(page, step.mid(5));
        if (step.startsWith(QLatin1String("tab:"))) return pressTab(page, step.mid(4));
        if (step.startsWith(QLatin1String("key:"))) {
            // Takes the first chord of the sequence, so "key:Ctrl+Shift+P" becomes P with two
            // modifiers. A step of several chords would send just the first; "key:Ctrl+A > AI
            // writing" works because it is two steps.
            const QKeyCombination keys = QKeySequence(step.mid(4))[0];
            // The key goes to the focused widget, as from a real keyboard, so that the text or a
            // sheet can handle it first. If the focus is nowhere or in another window, the main
            // window receives it. True here means the key was sent; the caller checks what came of
            // it.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == window.get() ? focus : window.get(), keys.key(),
                            keys.keyboardModifiers());
            return true;
        }
        QMenu *menu = nullptr;
        QAction *entry = nullptr;
        // Menu entries are actions and not widgets, so a11yControl cannot find them. Qt writes a
        // literal ampersand as "&&" in an action's text, and undoing that lets the step "Theme &
        // appearance" match the entry "Theme && appearance". An object name matches as well.
        const auto menuEntry = [&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
                const QString text = QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
                if (action->isVisible() && (text == step || action->objectName() == step)) entry = action;
            }
            return entry != nullptr;
        };
        // An open menu is asked first, so a step after its button picks the menu entry even when
        // the page behind has a control of the same name.
        if (menuEntry()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            return true;
        }
        QWidget *control = a11yControl(window.get(), step);
        if (!control) {
            // Controls that show on hover exist but are hidden, so they are looked up by object
            // name regardless of visibility. The first one with a visible parent gets the pointer
            // moved over that parent, and it has a second to appear. Rows with the same button are
            // not tried one after another.
            for (QWidget *w : window->findChildren<QWidget *>(step)) {
                if (!w->parentWidget() || !w->parentWidget()->isVisible()) continue;
                QTest::mouseMove(w->parentWidget());
                if (test::waitUntil([&] { return w->isVisible(); }, 1000)) control = w;
                break;
            }
        }
        // A menu that opens a moment after its button was pressed.
        if (!control && test::waitUntil(menuEntry, 2000)) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            return true;
        }
        // The page may still be settling from the last step (a sheet going, a rebuild).
        if (!control) test::waitUntil([&] { return (control = a11yControl(window.get(), step)) != nullptr; }, 5000);
        if (!control) {
            ADD_FAILURE() << page.toStdString() << ": no control \"" << step.toStdString() << "\"";
            a11yDump(window.get());
            return false;
        }
        if (pressByScreenReader) {
            // As a screen reader presses it: through the control's own press action.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            // Null when the control offers no actions. The list of names is then empty, no action
            // is chosen and the failure below names the step.
            QAccessibleActionInterface *actions = face ? face->actionInterface() : nullptr;
            const QStringList names = actions ? actions->actionNames() : QStringList();
            // A button that stays down (a segment, a section) is toggled instead.
            const QString action = names.contains(QAccessibleActionInterface::pressAction()) ? QAccessibleActionInterface::pressAction()
                                   : names.contains(QAccessibleActionInterface::toggleAction()) ? QAccessibleActionInterface::toggleAction()
                                                                                                 : QString();
            // In this mode there is no fallback to a click: a control that a pointer can press and
            // a screen reader cannot is what the test is meant to expose.
            if (action.isEmpty()) {
                ADD_FAILURE() << page.toStdString() << ": \"" << step.toStdString() << "\" has no action a screen reader can press";
                return false;
            }
            // Its cursor goes there first, and the keyboard with it.
            if (control->focusPolicy() & Qt::TabFocus) control->setFocus(Qt::OtherFocusReason);
            // The focus was moved before the action, so a sheet opened by it can hand the keyboard
            // back to this control when it closes.
            actions->doAction(action);
            return true;
        }
        a11yClick(control);
        return true;
    }

    // Controls are pressed through their accessible press action rather than by a pointer.
    bool pressByScreenReader = false;

    // The tab of a shown tab bar whose name a screen reader reads begins so, pressed through its
    // own action as a screen reader presses it.
    bool pressTab(const QString &page, const QString &name) {
        // Tabs are children of the bar's interface and not widgets, so they are searched for
        // there. The name is compared by its beginning, which lets "Bookmarks" match a tab that
        // adds a count after the word. Hidden tab bars are skipped.
        QAccessibleInterface *found = nullptr;
        test::waitUntil([&] {
            for (QTabBar *bar : window->findChildren<QTabBar *>()) {
                QAccessibleInterface *face = bar->isVisible() ? QAccessible::queryAccessibleInterface(bar) : nullptr;
                for (int i = 0; face && i < face->childCount(); ++i) {
                    QAccessibleInterface *tab = face->child(i);
                    if (tab && tab->text(QAccessible::Name).startsWith(name)) found = tab;
                }
            }
            return found != nullptr;
        }, 5000);
        QAccessibleActionInterface *actions = found ? found->actionInterface() : nullptr;
        // Covers both cases, no such tab within five seconds and a tab without a press action,
        // since a screen reader is equally stuck in either.
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) {
            ADD_FAILURE() << page.toStdString() << ": no tab \"" << name.toStdString() << "\" a screen reader can press";
            return false;
        }
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }

    // A pointer's click on the canvas node whose name a screen reader reads begins so.
    bool pressNode(const QString &page, const QString &name) {
        if (e2e::clickCanvasNode(window.get(), name)) return true;
        ADD_FAILURE() << page.toStdString() << ": no canvas node \"" << name.toStdString() << "\"";
        return false;
    }

    // Tab from where the page put the focus reaches the canvas; arrows then go from node to
    // node, and each is announced by name.
    void checkCanvasKeyboard(const QString &page, const QString &canvasName) {
        // Checks two things in turn: that Tab alone leads to the canvas, and that the arrows then
        // move between named nodes. The canvas is found by the start of its object name, so one
        // with a suffix after it still counts.
        QGraphicsView *canvas = nullptr;
        test::waitUntil([&] {
            for (QGraphicsView *view : e2e::storyCanvases(window.get())) {
                if (view->objectName().startsWith(canvasName)) canvas = view;
            }
            return canvas != nullptr;
        }, 5000);
        if (!canvas) {
            ADD_FAILURE() << page.toStdString() << ": no canvas " << canvasName.toStdString() << " shown";
            return;
        }
        // The limit of 300 presses turns a closed focus ring that leaves the canvas out into a
        // failure in place of an endless loop. The focused widget is read again on each turn,
        // because the last Tab has moved it.
        for (int i = 0; i < 300 && !canvas->hasFocus(); ++i) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
        }
        if (!canvas->hasFocus()) {
            QWidget *focus = QApplication::focusWidget();
            ADD_FAILURE() << page.toStdString() << ": Tab never reaches the canvas; it stays on "
                          << (focus ? focus->metaObject()->className() : "nothing") << " \""
                          << (focus ? a11yName(focus).toStdString() : std::string()) << "\"";
            return;
        }
        // Three presses have to give at least two different names. "Book, Act one, Act one" passes
        // with two; the same name three times gives one and fails. The keys go down, right and
        // down, so a layout in a single row or a single column can still satisfy it.
        QStringList heard;
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down}) {
            QTest::keyClick(canvas, key);
            QAccessibleInterface *current = a11yCurrentNode(canvas);
            const QString name = current ? current->text(QAccessible::Name).trimmed() : QString();
            // Also fails when there is no current node at all, as the name is then empty.
            EXPECT_FALSE(name.isEmpty()) << page.toStdString() << ": the node the keyboard is on has no name";
            heard << name;
        }
        heard.removeDuplicates();
        EXPECT_GE(heard.size(), 2) << page.toStdString() << ": the arrows do not move between nodes: "
                                   << heard.join(QStringLiteral(", ")).toStdString();
    }

    // Runs the opener's steps (joined by " > "), waits for what they open, walks everything
    // shown, and closes it again as an author would: Escape, or a second click on a panel
    // that toggles.
    void walkOpened(const A11yPage &page, const QString &opener, QList<A11yFault> &faults) {
        // Two snapshots have different uses: the one taken here is the page without its opener and
        // shows later whether it was restored, while the one inside the loop is taken before each
        // step and shows whether that step did something.
        const QStringList steps = opener.split(QStringLiteral(" > "));
        const QSet<QWidget *> before = a11yVisibleWidgets(window.get());
        for (const QString &step : steps) {
            const QSet<QWidget *> shown = a11yVisibleWidgets(window.get());
            QWidget *popup = QApplication::activePopupWidget();
            // press has already recorded the reason, so the method just clears what earlier steps
            // left open and gives up on this opener. The remaining openers of the page still run.
            if (!press(page.name, step)) {
                closeOverlays();
                return;
            }
            // A first click on a canvas node may only select it; the next one comes later than
            // a double click would.
            if (step.startsWith(QLatin1String("node:")) && &step != &steps.last()) {
                test::waitUntil([] { return false; }, QApplication::doubleClickInterval() + 100);
                continue;
            }
            // A step has worked when the active popup is another one or the set of visible widgets
            // differs. Replacing one menu by another leaves the main window unchanged, so the
            // popup has to be compared as well.
            const bool opened = test::waitUntil(
                [&] { return QApplication::activePopupWidget() != popup || a11yVisibleWidgets(window.get()) != shown; },
                5000);
            if (!opened) {
                ADD_FAILURE() << page.name.toStdString() << ": \"" << opener.toStdString() << "\" opened nothing";
                closeOverlays();
                return;
            }
            // Content that loads after the layer shows, or controls built again for a new selection.
            test::waitUntil([] { return false; }, &step == &steps.last() ? 200 : 600);
        }
        // The walk covers the page again along with what was opened. Controls of the page already
        // found at fault come up once more and are dropped by walkTable's key.
        a11yWalkAll(page.name + QStringLiteral(" / ") + opener, faults);
        if (overlayOpen()) {
            closeOverlays();
        } else {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Escape);
            // A panel beside the page is not an overlay, so Escape is tried first. If the visible
            // set has not returned within half a second, the last step's control is pressed again,
            // which closes a panel that toggles.
            if (!test::waitUntil([&] { return a11yVisibleWidgets(window.get()) == before; }, 500)) {
                if (QWidget *again = a11yControl(window.get(), steps.last())) a11yClick(again);
            }
        }
        // Once this wait is over, the page is reached again only if its widgets differ from the
        // first snapshot. A page that merely rebuilt its controls differs too; reaching it once
        // more costs time but does no harm.
        test::waitUntil([&] { return !overlayOpen(); }, 2000);
        // An opener that went to another page: back to the page under test.
        if (!test::waitUntil([&] { return a11yVisibleWidgets(window.get()) == before; }, 300) && !page.reach()) {
            ADD_FAILURE() << "could not return to " << page.name.toStdString() << " after \"" << opener.toStdString() << "\"";
        }
    }

    // Every page of the table, then what its openers open: names of every control, then
    // the canvas by keyboard. One line per unnamed control, with the first page it was seen on.
    void walkTable(const QList<A11yPage> &pages) {
        // Faults are gathered over the whole table and reported at the end, because a control of
        // the window's frame, such as a top bar button, would otherwise fail once for each page
        // and opener.
        QList<A11yFault> faults;
        const bool dump = qEnvironmentVariableIsSet("INKVALE_A11Y_DUMP");
        // INKVALE_A11Y_PAGES="reader,wallet" walks only those pages while one is being mended.
        const QStringList only = qEnvironmentVariable("INKVALE_A11Y_PAGES").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const A11yPage &page : pages) {
            // With nothing in the variable the list is empty and no page is skipped. Names are
            // compared whole, so "work page" does not also choose "work page without chapters".
            if (!only.isEmpty() && !only.contains(page.name)) continue;
            // An unreachable page fails on its own and the walk goes on with the next one, so a
            // single run shows the state of the rest of the table.
            if (!page.reach()) {
                ADD_FAILURE() << "could not reach " << page.name.toStdString() << " (at "
                              << router()->currentLocation().toStdString() << ")";
                a11yDump(window.get());
                continue;
            }
            test::waitUntil([] { return false; }, 200);
            if (dump) {
                std::fprintf(stderr, "== %s\n", qPrintable(page.name));
                a11yDump(window.get());
            }
            a11yWalkAll(page.name, faults);
            // Openers run after the bare page was walked, so a fault on the page itself is
            // reported under the page's name and not under that of an opener.
            for (const QString &opener : page.openers) walkOpened(page, opener, faults);
            // The page is reached again first, because the openers may have moved the focus or
            // left a panel in place, and the Tab count should start from a fresh arrival.
            if (!page.canvas.isEmpty() && page.reach()) checkCanvasKeyboard(page.name, page.canvas);
            if (page.keyboard && page.reach()) page.keyboard();
        }

        // One line per control, with the first page it was seen on.
        QSet<QString> reported;
        for (const A11yFault &fault : std::as_const(faults)) {
            // Class, object name and path make the key; page and name are left out. A button in
            // the top bar that is unnamed on twenty pages thus gives one line, with the page where
            // it was first met.
            const QString key = fault.className + fault.objectName + fault.path;
            if (reported.contains(key)) continue;
            reported.insert(key);
            ADD_FAILURE() << fault.page.toStdString() << ": " << fault.className.toStdString() << " \""
                          << fault.objectName.toStdString() << "\" "
                          << (fault.name.isEmpty() ? std::string("has no name") : "is named by an id \"" + fault.name.toStdString() + "\"")
                          << "\n    at " << fault.path.toStdString();
        }
    }

    // Declared before the window it starts, so by the order of members it is destroyed after it.
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;

private:
    // Constructed with the fixture, so it exists before SetUp starts the window. As the last
    // member it is also the first to be destroyed, and by then TearDown has already shut down and
    // released the window.
    test::TempDataRoot _root;
};

// Covers the bookshelf, the library and the work and chapter pages without an account. The seeds
// are chosen for the pages they open: a novel and an ebook for the two kinds of chapter page, an
// archived work for the archive, and a work without chapters for the page that offers to add the
// first.
TEST_F(AccessibilityWalkTest, EveryControlOnEveryPageHasAName) {
    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft novelDraft;
    novelDraft.title = QStringLiteral("The Salt Road");
    const PlumetWork novel = blockingWait(works->createWork(novelDraft));
    const PlumetChapter novelChapter = blockingWait(works->addChapter(QStringLiteral("Dawn"), novel.id));
    blockingWait(works->addChapter(QStringLiteral("Noon"), novel.id));
    PlumetWorkDraft ebookDraft;
    ebookDraft.title = QStringLiteral("Field Notes");
    ebookDraft.genre = PlumetGenre::ebook;
    const PlumetWork ebook = blockingWait(works->createWork(ebookDraft));
    const PlumetChapter ebookChapter = blockingWait(works->addChapter(QStringLiteral("Tides"), ebook.id));
    PlumetWorkDraft archivedDraft;
    archivedDraft.title = QStringLiteral("Old Letters");
    const PlumetWork archived = blockingWait(works->createWork(archivedDraft));
    // The archive page is recognised by this work's title, so the archiving has to be finished
    // before the table runs.
    blockingWait(works->archiveWork(archived.id));

    PlumetWorkDraft blankDraft;
    blankDraft.title = QStringLiteral("Blank Pages");
    const PlumetWork blank = blockingWait(works->createWork(blankDraft));
    const QString blankAt = QStringLiteral("/library/work/") + blank.id;
    const QString novelAt = QStringLiteral("/library/work/") + novel.id;
    const QString novelChapterAt = novelAt + QStringLiteral("/chapter/") + novelChapter.id;
    const QString ebookChapterAt =
        QStringLiteral("/library/work/") + ebook.id + QStringLiteral("/chapter/") + ebookChapter.id;

    // Openers available from the window's frame. They are joined to the bookshelf page alone,
    // since the frame's buttons do not need to be opened again on each page.
    const QStringList topBar = {QStringLiteral("desktop-top-academy"), QStringLiteral("desktop-top-user"),
                                QStringLiteral("desktop-top-settings"), QStringLiteral("key:Ctrl+Shift+P"),
                                QStringLiteral("key:Ctrl+P"), QStringLiteral("key:F1")};
    QStringList rail;
    // Gives the object names of the rail's buttons, for example "desktop-rail-outline". They are
    // openers of the work page, where a press on one opens its panel and a second press closes it.
    for (const char *panel : {"bookAnalysis", "aiWorkbench", "characters", "relations", "outline", "world",
                              "foreshadowing", "editorSettings", "generalSettings"}) {
        rail << QStringLiteral("desktop-rail-") + QLatin1String(panel);
    }
    rail << QStringLiteral("desktop-cover-source-picker");

    // The chapter's more menu, then the sheets its entries open.
    QStringList chapterMore = {QStringLiteral("desktop-rail-more-actions")};
    // The entries are menu texts, not object names, so they have to match the English wording. The
    // first opener in the list walks the menu itself; these go on to the sheet behind an entry.
    for (const char *entry : {"Rename", "Editor settings", "Theme & appearance", "Typography", "Version history"}) {
        chapterMore << QStringLiteral("desktop-rail-more-actions > ") + QLatin1String(entry);
    }

    // The functions capture the addresses by reference. That holds because walkTable runs them
    // before this test returns.
    const QList<A11yPage> pages = {
        {QStringLiteral("bookshelf home"), [&] { return go(QStringLiteral("/home"), QStringLiteral("Continue writing")); },
         QStringList{QStringLiteral("New work"), QStringLiteral("library-home-stat-writing"),
                     QStringLiteral("desktop-work-actions-") + novel.id} +
             topBar},
        {QStringLiteral("library archive"),
         [&] { return go(QStringLiteral("/library/archive"), QStringLiteral("Old Letters")); },
         {QStringLiteral("work-actions-") + archived.id}},
        {QStringLiteral("library trash"),
         [&] { return go(QStringLiteral("/library/trash"), QStringLiteral("libraryTrashPage")); }, {}},
        {QStringLiteral("work page"), [&] { return go(novelAt, QStringLiteral("desktop-work-menu")); },
         QStringList{QStringLiteral("desktop-work-menu"), QStringLiteral("desktop-chapter-tree-search-toggle"),
                     QStringLiteral("desktop-add-chapter"), QStringLiteral("key:Ctrl+Shift+P")} +
             rail},
        {QStringLiteral("work page without chapters"), [&] { return go(blankAt, QStringLiteral("library-work-page")); },
         {QStringLiteral("library-work-add-chapter"), QStringLiteral("library-work-menu-button"),
          QStringLiteral("library-work-cover")}},
        {QStringLiteral("novel chapter page"), [&] { return go(novelChapterAt, QStringLiteral("Chapter text")); },
         QStringList{QStringLiteral("desktop-rail-chapterAnalysis"), QStringLiteral("desktop-rail-editorSettings"),
                     QStringLiteral("desktop-tree-row-more"), QStringLiteral("key:Ctrl+Shift+P")} +
             chapterMore},
        {QStringLiteral("document chapter page"), [&] { return go(ebookChapterAt, QStringLiteral("Chapter text")); },
         QStringList{QStringLiteral("desktop-rail-editorSettings")} + chapterMore},
        {QStringLiteral("workspace tabs"), [&] { return go(QStringLiteral("/home"), QStringLiteral("Field Notes")); }, {}},
    };

    walkTable(pages);
}

// The story pages of a work that has them all: outline, characters, relationships, world,
// stored AI suggestions, a chapter with text.
TEST_F(AccessibilityWalkTest, EveryStoryPageSheetAndCanvasIsNamedAndReachable) {
    // The graphs are seeded before any page is opened, so the canvases have nodes from their first
    // load. Ids and labels are read back from the stored bundles, because openers and addresses
    // need the values the seeds produced.
    auto works = services().get<StoryWorkspaceRepository>();
    StoryRepository &story = works->storyRepository();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Salt Road");
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter dawn = blockingWait(works->addChapter(QStringLiteral("Dawn"), work.id));
    blockingWait(works->addChapter(QStringLiteral("Noon"), work.id));
    blockingWait(works->saveChapterMarkdownDocument(dawn.id, QStringLiteral("The tide went out before the bells.")));
    const StoryGraph outline = blockingWait(story.createRhythmGraphSeed(QString(), work.id));
    // Its stages as the canvas names them, and their ids.
    QStringList stages;
    QStringList stageIds;
    for (const StoryGraphNode &node : blockingWait(story.getGraphBundle(outline.id)).nodes) {
        // The stage label is put behind "Major rhythm: " to form the name the canvas announces,
        // and the id goes into a parallel list. Entry n of one list belongs to entry n of the
        // other, as the table uses stages[0] beside stageIds[0].
        if (node.nodeType != QLatin1String("rhythm_major")) continue;
        stages << QStringLiteral("Major rhythm: ") + node.label;
        stageIds << node.id;
    }
    ASSERT_GE(stages.size(), 2);
    const StoryGraph bond = blockingWait(story.createBondGraphSeed(work.id, std::nullopt));
    blockingWait(story.createWorldGraphSeed(work.id, QStringLiteral("en")));
    blockingWait(story.createFactionGraphSeed(std::nullopt, work.id));

    QString laneId;
    QString eventId;
    for (const StoryGraphNode &node : blockingWait(story.getGraphBundle(bond.id)).nodes) {
        // The first character node of the graph becomes the lane, and the target of the first edge
        // leaving it becomes the event. Together they give addresses of the form
        // ".../relationship/<lane>/event/<event>".
        if (node.nodeType == bond::characterType && laneId.isEmpty()) laneId = node.id;
    }
    for (const StoryGraphEdge &edge : blockingWait(story.getGraphBundle(bond.id)).edges) {
        if (edge.fromNodeId == laneId && eventId.isEmpty()) eventId = edge.toNodeId;
    }
    const QList<StoryBlock> characters = blockingWait(story.listCharacterBlocks(work.id));
    ASSERT_FALSE(laneId.isEmpty());
    ASSERT_FALSE(characters.isEmpty());

    QStringList suggestionIds;
    // Two suggestions of different modes, one about the chapter as a whole and one proposing a new
    // block, so the review sheet has both kinds to show. Their ids are kept because the sheet is
    // opened for exactly these.
    for (const char *payload : {R"({"mode": "chapter_meta", "summary": "The bells ring at low tide."})",
                                R"({"mode": "block_create", "blockKind": "event", "title": "The debt", "summary": "Paid in salt."})"}) {
        StorySuggestionDraft suggestion;
        suggestion.workId = work.id;
        suggestion.chapterId = dawn.id;
        suggestion.kind = QStringLiteral("ai_analyzeChapter");
        suggestion.targetType = QStringLiteral("block");
        suggestion.payload = Json::parse(payload);
        suggestionIds << blockingWait(story.createSuggestion(suggestion)).id;
    }

    const QString workAt = QStringLiteral("/library/work/") + work.id;
    const QString chapterAt = workAt + QStringLiteral("/chapter/") + dawn.id;
    const QString laneAt = workAt + QStringLiteral("/graph/") + bond.id + QStringLiteral("/relationship/") + laneId;
    const QString charactersAt = workAt + QStringLiteral("/characters");
    // A rail panel of the work page, opened as the author opens it.
    const auto panel = [&](const QString &key, const QString &shows) {
        // Captures key, shows and the address by value, since the function is stored in the table
        // and runs long after this helper has returned.
        return [this, workAt, key, shows] {
            if (!go(workAt, QStringLiteral("desktop-work-menu"))) return false;
            // The rail button is pressed only when the panel is not on screen yet. A press on the
            // button of an open panel would close it, and the wait below would then run out.
            if (!a11yControl(window.get(), shows)) press(QStringLiteral("rail"), QStringLiteral("desktop-rail-") + key);
            return test::waitUntil([&] { return a11yControl(window.get(), shows) != nullptr; }, 10000);
        };
    };

    QStringList promptTabs;
    for (int tab = 1; tab <= 5; ++tab) promptTabs << QStringLiteral("ai-prompt-config-group-tab-%1").arg(tab);

    // Some openers repeat a node, as in "node:Entry: > node:Entry:". The first click may only
    // select the node and the second opens it; walkOpened leaves more than a double-click interval
    // between them. Entries with a canvas name are also checked by keyboard.
    const QList<A11yPage> pages = {
        {QStringLiteral("settings"), [&] { return go(QStringLiteral("/settings"), QStringLiteral("app-settings-page")); },
         {QStringLiteral("settings-appearance-tile"), QStringLiteral("settings-font-tile"), QStringLiteral("settings-locale-tile")}},
        {QStringLiteral("prompt configuration"),
         [&] { return go(QStringLiteral("/settings/ai-prompt"), QStringLiteral("ai-prompt-config-ready")); }, promptTabs},
        {QStringLiteral("sign-in"), [&] { return go(QStringLiteral("/login"), QStringLiteral("user-login-email")); },
         {QStringLiteral("user-login-register"), QStringLiteral("user-login-forgot-password")}},
        {QStringLiteral("AI panel over a chapter"),
         [&] {
             if (!go(chapterAt, QStringLiteral("Chapter text"))) return false;
             // Clicked so that the text has the focus: the openers of this entry begin with
             // Ctrl+A, which has to select the chapter's words for the AI entry to appear.
             QWidget *text = a11yControl(window.get(), QStringLiteral("Chapter text"));
             a11yClick(text);
             return test::waitUntil([&] { return text->hasFocus(); });
         },
         {QStringLiteral("key:Ctrl+A > AI writing"), QStringLiteral("key:Ctrl+A > AI writing > novel-ai-card-polish")}},
        {QStringLiteral("outline"), panel(QStringLiteral("outline"), QStringLiteral("rhythm-tree-workspace")),
         {QStringLiteral("node:Book: > node:Book:"), QStringLiteral("node:") + stages[0] + QStringLiteral(" > rhythm-toolbar-edit"),
          QStringLiteral("node:") + stages[1] + QStringLiteral(" > rhythm-toolbar-add-beat"),
          QStringLiteral("rhythm-outline-toggle-") + stageIds[0] + QStringLiteral(" > node:Minor > rhythm-toolbar-chapters"),
          QStringLiteral("node:") + stages[2] + QStringLiteral(" > node:") + stages[2]},
         QStringLiteral("rhythm-canvas")},
        {QStringLiteral("characters"), panel(QStringLiteral("characters"), QStringLiteral("library-character-library-page")),
         {QStringLiteral("character-library-single-add"), QStringLiteral("character-library-batch-add"), characters.first().title}},
        {QStringLiteral("relationships"), panel(QStringLiteral("relations"), QStringLiteral("desktop-work-panel-relations")),
         {},
         QStringLiteral("bond-canvas")},
        {QStringLiteral("world"), panel(QStringLiteral("world"), QStringLiteral("desktop-work-panel-world")),
         {QStringLiteral("node:Entry: > node:Entry:")},
         QStringLiteral("world-settings-canvas")},
        {QStringLiteral("design graph page"),
         [&] {
             // Its bar is built again once the graph's kind is read.
             return go(workAt + QStringLiteral("/graph/") + bond.id, QStringLiteral("graph-page-back")) &&
                    test::waitUntil([&] {
                        for (LibraryGraphPage *graph : window->findChildren<LibraryGraphPage *>()) {
                            if (graph->isVisible() && graph->startupSettled()) return true;
                        }
                        return false;
                    });
         },
         {QStringLiteral("graph-page-more")}},
        {QStringLiteral("AI workbench"), panel(QStringLiteral("aiWorkbench"), QStringLiteral("library-ai-workbench")),
         {QStringLiteral("library-ai-workbench-tab-inbox"), QStringLiteral("library-ai-workbench-tab-events"),
          QStringLiteral("library-ai-workbench-tab-health")}},
        {QStringLiteral("character library page"), [&] { return go(charactersAt, QStringLiteral("library-character-library-page")); }, {}},
        {QStringLiteral("character create page"),
         [&] { return go(charactersAt + QStringLiteral("/new"), QStringLiteral("library-character-create-page")); }, {}},
        {QStringLiteral("character edit page"),
         [&] {
             return go(charactersAt + QLatin1Char('/') + characters.first().id + QStringLiteral("/edit"),
                       QStringLiteral("library-character-edit-page"));
         },
         {}},
        {QStringLiteral("character batch page"),
         [&] { return go(charactersAt + QStringLiteral("/batch-new"), QStringLiteral("library-character-batch-create-page")); },
         {}},
        {QStringLiteral("relationship page"), [&] { return go(laneAt, QStringLiteral("library-bond-events-page")); }, {}},
        {QStringLiteral("relationship event page"),
         [&] { return go(laneAt + QStringLiteral("/event/") + eventId, QStringLiteral("library-bond-event-edit-page")); }, {}},
        {QStringLiteral("relationship edit page"),
         [&] { return go(laneAt + QStringLiteral("/edit"), QStringLiteral("library-bond-relationship-edit-page")); }, {}},
        // Opened as the AI panel opens it once an analysis is accepted.
        {QStringLiteral("analysis review"),
         [&] {
             if (!go(chapterAt, QStringLiteral("Chapter text"))) return false;
             // Started without waiting for its result, because that would come only once the sheet
             // is closed. The test waits for the sheet to appear instead, and the walk then runs
             // while it is open.
             test::startDetached(showChapterAnalysisReviewDialog(a11yControl(window.get(), QStringLiteral("Chapter text")),
                                                                 {}, works->sharedStoryRepository(), suggestionIds));
             return test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) != nullptr; }, 10000);
         },
         {}},
    };
    walkTable(pages);
}

// Whatever opens over a chapter hands the keyboard back to its text when it closes.
TEST_F(AccessibilityWalkTest, ClosingAnOverlayOverAChapterGivesTheKeyboardBackToItsText) {
    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Salt Road");
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter dawn = blockingWait(works->addChapter(QStringLiteral("Dawn"), work.id));
    blockingWait(works->addChapter(QStringLiteral("Noon"), work.id));
    blockingWait(works->saveChapterMarkdownDocument(dawn.id, QStringLiteral("The tide went out before the bells.")));
    const QString chapterAt = QStringLiteral("/library/work/") + work.id + QStringLiteral("/chapter/") + dawn.id;

    // Three kinds of overlay are covered: palettes and help opened by key, sheets opened from a
    // menu, and the AI panel opened over a selection. The last entry adds a step inside that
    // panel.
    const QStringList overlays = {
        QStringLiteral("key:Ctrl+Shift+P"),
        QStringLiteral("key:Ctrl+P"),
        QStringLiteral("key:F1"),
        QStringLiteral("desktop-rail-more-actions > Rename"),
        QStringLiteral("desktop-rail-more-actions > Version history"),
        QStringLiteral("key:Ctrl+A > AI writing"),
        QStringLiteral("key:Ctrl+A > AI writing > novel-ai-card-polish"),
    };
    // The chapter is opened anew for each overlay and its text is looked up again, so the focus is
    // compared with the widget shown now and not with one from an earlier round.
    for (const QString &overlay : overlays) {
        SCOPED_TRACE(overlay.toStdString());
        ASSERT_TRUE(go(chapterAt, QStringLiteral("Chapter text")));
        QWidget *text = a11yControl(window.get(), QStringLiteral("Chapter text"));
        a11yClick(text);
        ASSERT_TRUE(test::waitUntil([&] { return text->hasFocus(); }));
        bool opened = true;
        // Each step must change the popup or the visible widgets within five seconds. The loop
        // stops at the first that does not, and the expectation below then fails with the
        // overlay's name from the trace.
        for (const QString &step : overlay.split(QStringLiteral(" > "))) {
            const QSet<QWidget *> shown = a11yVisibleWidgets(window.get());
            QWidget *popup = QApplication::activePopupWidget();
            opened = press(QStringLiteral("chapter"), step) &&
                     test::waitUntil([&] {
                         return QApplication::activePopupWidget() != popup || a11yVisibleWidgets(window.get()) != shown;
                     }, 5000);
            if (!opened) break;
            test::waitUntil([] { return false; }, 200);
        }
        EXPECT_TRUE(opened && overlayOpen()) << "nothing opened over the chapter";
        // Focus kept inside while it is open, or the check below proves nothing.
        EXPECT_NE(QApplication::focusWidget(), text) << "the chapter kept the keyboard under it";
        // Closed as the author closes it: Escape until nothing is left over the chapter.
        for (int i = 0; i < 4 && overlayOpen(); ++i) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Escape);
            // One Escape may close only the top layer, for example a menu over a sheet, so up to
            // four are sent. If the overlay is gone within a second the loop ends; otherwise the
            // next Escape goes to whatever has the focus by then.
            test::waitUntil([&] { return !overlayOpen(); }, 1000);
        }
        EXPECT_FALSE(overlayOpen()) << "Escape does not close it";
        // Takes away what Escape left open, so that one failing overlay does not spoil the rounds
        // after it.
        closeOverlays();
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == text; }, 2000))
            << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
            << " \"" << (QApplication::focusWidget() ? a11yName(QApplication::focusWidget()).toStdString() : std::string()) << "\"";
    }
}

// A card or row that answers a click, as a screen reader must find it: named, of its role, with a
// press action that does what the click does, and within the keyboard's reach.
struct A11yPressable {
    // One row of the table of pressable cards: where to find a group of controls, what each must
    // announce, which one to press, and how to tell that the press worked.
    QString name;
    // Returns true once the controls of the row can be expected on screen. It may itself press
    // something, for instance the tile that opens the options.
    std::function<bool()> reach;
    // The object names of the controls begin so; of this class when given.
    QString prefix;
    // Null accepts any class. Otherwise it is compared through QObject::inherits, so the name
    // carries its namespace, as in "inkvale::DesktopTreeRow", and subclasses count. It keeps out
    // other widgets whose object name merely shares the prefix.
    const char *className;
    // The roles that are accepted; a control with one of them passes.
    QList<QAccessible::Role> roles;
    // The one pressed by its name; empty: the first not already checked or selected.
    QString pressName;
    // What the press did, given the pressed control's name.
    std::function<bool(const QString &)> pressed;
};

// Returns the matching controls in the order found, those of an open popup first. Unlike
// a11yControl it does not limit itself to the topmost sheet, so a prefix should be one that the
// page behind does not use.
QList<QWidget *> a11yShownByPrefix(QWidget *window, const QString &prefix, const char *className) {
    QList<QWidget *> found;
    QList<QWidget *> candidates;
    if (QWidget *popup = QApplication::activePopupWidget()) candidates << popup->findChildren<QWidget *>();
    candidates << window->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(candidates)) {
        if (!w->isVisible() || !w->objectName().startsWith(prefix)) continue;
        if (className && !w->inherits(className)) continue;
        found << w;
    }
    return found;
}

// The shown control of those whose name a screen reader reads so.
QAccessibleInterface *a11yShownNamed(QWidget *window, const QString &prefix, const QString &name) {
    // Looks the control up afresh by its accessible name. After a press a list may have rebuilt
    // its rows, and a pointer kept from before could belong to a widget that is gone.
    for (QWidget *w : a11yShownByPrefix(window, prefix, nullptr)) {
        if (a11yName(w) == name) return QAccessible::queryAccessibleInterface(w);
    }
    return nullptr;
}

// Takes a null widget and then returns false, so the result of a11yControl can be passed in
// directly. It does not move the focus and does not fall back to toggle, which sets it apart from
// the fixture's press.
bool a11yPressThroughAction(QWidget *widget) {
    QAccessibleInterface *face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    QAccessibleActionInterface *actions = face ? face->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The entries of the next menu that opens, read once it shows; then Escape closes it, as the
// keyboard does. Menus run their own loop, so this waits on a timer.
class A11yMenuAnswer : public QObject {
public:
    // Must be created before the key that opens the menu. While the menu runs its own event loop,
    // the code after the key press does not continue, but the timer still fires: every 20
    // milliseconds it looks for a visible menu, reads it and closes it.
    explicit A11yMenuAnswer(QObject *parent) : QObject(parent) {
        _poll.setInterval(20);
        QObject::connect(&_poll, &QTimer::timeout, this, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            // Stopped before the Escape is sent, so that a further turn does not read the same
            // menu twice and double the entries.
            _poll.stop();
            for (QAction *action : menu->actions()) {
                if (action->isVisible() && !action->isSeparator()) entries << action->text();
            }
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        _poll.start();
    }
    // The visible entries in menu order, without separators. It stays empty until a menu was
    // answered, which a test can wait on.
    QStringList entries;

private:
    QTimer _poll;
};

// Describes the focus for failure messages as class, object name and accessible name, or "nothing"
// when no widget has it.
QString a11yFocusText() {
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return QStringLiteral("nothing");
    return QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName() +
           QStringLiteral(" \"") + a11yName(focus) + QLatin1Char('"');
}

// The cards and rows that answer a click: category options of the new-work form, theme swatches,
// character cards, chapter-tree rows and outline rows.
TEST_F(AccessibilityWalkTest, EveryCardAndRowThatAnswersAClickIsOneAScreenReaderCanPress) {
    // The graphs are seeded for what they bring to the table: the outline gives the outline rows
    // and the relationship graph gives the characters behind the cards. The check that characters
    // exist separates a failed seed from a card that is not shown.
    StoryRepository &story = services().get<StoryWorkspaceRepository>()->storyRepository();
    const MadeWork made = makeWork(QStringLiteral("The Salt Road"), {QStringLiteral("Dawn"), QStringLiteral("Noon")});
    blockingWait(story.createRhythmGraphSeed(QString(), made.work.id));
    blockingWait(story.createBondGraphSeed(made.work.id, std::nullopt));
    ASSERT_FALSE(blockingWait(story.listCharacterBlocks(made.work.id)).isEmpty());
    const QString workAt = made.at;
    QWidget *host = window.get();

    const auto panel = [this, workAt](const QString &key, const QString &shows) {
        return [this, workAt, key, shows] {
            if (!go(workAt, QStringLiteral("desktop-work-menu"))) return false;
            if (!a11yControl(window.get(), shows)) press(QStringLiteral("rail"), QStringLiteral("desktop-rail-") + key);
            return test::waitUntil([&] { return a11yControl(window.get(), shows) != nullptr; }, 10000);
        };
    };
    const auto typeTile = [this] {
        if (!go(QStringLiteral("/new-work/long-novel"), QStringLiteral("new-work-type-tile"))) return false;
        // The categories are read first; then one is chosen.
        return test::waitUntil([&] {
            // The tile exists before its categories are loaded, and until then its description is
            // a dash. Pressing it at that point could open an empty list, so the wait is for a
            // real description.
            QWidget *tile = a11yControl(window.get(), QStringLiteral("new-work-type-tile"));
            return tile && tile->accessibleDescription() != QStringLiteral("—");
        }, 10000);
    };
    // Wraps one reach function in another: go to the page, press one control through its action,
    // and wait until a control with the given prefix shows. The category options use it on top of
    // typeTile, which makes a chain of three stages.
    const auto openedBy = [this](const std::function<bool()> &reach, const QString &opener, const QString &shows) {
        return [this, reach, opener, shows] {
            if (!reach()) return false;
            if (!a11yPressThroughAction(a11yControl(window.get(), opener))) return false;
            return test::waitUntil([&] { return !a11yShownByPrefix(window.get(), shows, nullptr).isEmpty(); }, 10000);
        };
    };
    // Builds the success check for radio-like cards. The pressed name arrives as an argument
    // because the card is chosen only when the table runs, and its state is read from a new
    // lookup.
    const auto checkedNow = [host](const QString &prefix) {
        return [host, prefix](const QString &name) {
            QAccessibleInterface *face = a11yShownNamed(host, prefix, name);
            return face && face->state().checked;
        };
    };
    const auto selectedNow = [host](const QString &prefix) {
        return [host, prefix](const QString &name) {
            QAccessibleInterface *face = a11yShownNamed(host, prefix, name);
            return face && face->state().selected;
        };
    };

    // A second work with the same title, made by the reader's own seed. The two are told apart by
    // the ids in their addresses.
    const QString readerAt = makeReadWork();
    // The reader's drawer on a tab, or its typesetting sheet, opened from its bars.
    const auto readerOpened = [this, readerAt](const QString &opener, const QString &tab, const QString &shows) {
        // An empty tab means the opener alone leads to the controls, as for the typesetting sheet.
        // Otherwise the drawer is open after the first press and the tab is chosen in it.
        return [this, readerAt, opener, tab, shows] {
            if (!openReaderWithBars(readerAt)) return false;
            if (!press(QStringLiteral("reader"), opener)) return false;
            if (!tab.isEmpty() && !pressTab(QStringLiteral("reader"), tab)) return false;
            return test::waitUntil([&] { return !a11yShownByPrefix(window.get(), shows, nullptr).isEmpty(); }, 10000);
        };
    };
    // Pressing a bookmark or a note leads to its place in the text and closes the drawer, so no
    // open drawer is the sign that it worked. The name is not needed and stays unused.
    const auto drawerClosed = [this](const QString &) {
        for (ReaderDrawer *drawer : window->findChildren<ReaderDrawer *>()) {
            if (drawer->isOpen()) return false;
        }
        return true;
    };

    const QList<A11yPressable> cases = {
        {QStringLiteral("new-work choice tile"), typeTile, QStringLiteral("new-work-type-tile"), nullptr,
         {QAccessible::ButtonDropDown}, {},
         [host](const QString &) { return !a11yShownByPrefix(host, QStringLiteral("sharedSettingOption-"), nullptr).isEmpty(); }},
        {QStringLiteral("new-work category options"),
         openedBy(typeTile, QStringLiteral("new-work-type-tile"), QStringLiteral("sharedSettingOption-")),
         QStringLiteral("sharedSettingOption-"), nullptr, {QAccessible::RadioButton}, {},
         [host](const QString &name) {
             // The press has done its work when the options are gone and the tile describes itself
             // by the option's name. The list closing alone would not show that the choice was
             // taken over.
             QWidget *tile = a11yControl(host, QStringLiteral("new-work-type-tile"));
             return a11yShownByPrefix(host, QStringLiteral("sharedSettingOption-"), nullptr).isEmpty() && tile &&
                    tile->accessibleDescription() == name;
         }},
        {QStringLiteral("theme swatches"),
         openedBy([this] { return go(QStringLiteral("/settings"), QStringLiteral("settings-appearance-tile")); },
                  QStringLiteral("settings-appearance-tile"), QStringLiteral("appearance-theme-")),
         QStringLiteral("appearance-theme-"), nullptr, {QAccessible::RadioButton}, {}, checkedNow(QStringLiteral("appearance-theme-"))},
        {QStringLiteral("page backgrounds"),
         openedBy([this] { return go(QStringLiteral("/settings"), QStringLiteral("settings-appearance-tile")); },
                  QStringLiteral("settings-appearance-tile"), QStringLiteral("appearance-background-")),
         QStringLiteral("appearance-background-"), nullptr, {QAccessible::RadioButton}, QStringLiteral("None"),
         checkedNow(QStringLiteral("appearance-background-"))},
        {QStringLiteral("character cards"), panel(QStringLiteral("characters"), QStringLiteral("library-character-library-page")),
         QStringLiteral("character-grid-tile"), "inkvale::CharacterTappableItem", {QAccessible::Button}, {},
         [host](const QString &) { return AppSheetFrame::topmostIn(host) != nullptr; }},
        {QStringLiteral("chapter tree rows"), [this, workAt] { return go(workAt, QStringLiteral("desktop-work-menu")); },
         QStringLiteral("desktop-tree-row-"), "inkvale::DesktopTreeRow", {QAccessible::TreeItem}, QStringLiteral("Noon"),
         [this](const QString &) { return router()->currentLocation().contains(QStringLiteral("/chapter/")); }},
        {QStringLiteral("outline rows"), panel(QStringLiteral("outline"), QStringLiteral("rhythm-tree-workspace")),
         QStringLiteral("rhythm-outline-row-"), nullptr, {QAccessible::TreeItem}, {}, selectedNow(QStringLiteral("rhythm-outline-row-"))},
        {QStringLiteral("reader bookmark rows"),
         readerOpened(QStringLiteral("reader-open-toc"), QStringLiteral("Bookmarks"), QStringLiteral("reader-bookmark-row")),
         QStringLiteral("reader-bookmark-row"), "inkvale::SharedDrawerRecordTile", {QAccessible::Button}, {}, drawerClosed},
        {QStringLiteral("reader note rows"),
         readerOpened(QStringLiteral("reader-open-toc"), QStringLiteral("Notes"), QStringLiteral("reader-annotation-row")),
         QStringLiteral("reader-annotation-row"), "inkvale::SharedDrawerRecordTile", {QAccessible::Button}, {}, drawerClosed},
        {QStringLiteral("reader typesetting font cards"),
         readerOpened(QStringLiteral("reader-open-typeset"), {}, QStringLiteral("font-card-")),
         QStringLiteral("font-card-"), "inkvale::SharedFontCard", {QAccessible::RadioButton}, {}, checkedNow(QStringLiteral("font-card-"))},
    };

    // A row is handled in two parts. The controls found are checked for role, name, press action
    // and focus, and one of them is then pressed to see that the action does what a click would.
    for (const A11yPressable &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (!c.reach()) {
            ADD_FAILURE() << "could not reach " << c.name.toStdString();
            a11yDump(host);
            continue;
        }
        QList<QWidget *> controls;
        // The list is filled inside the condition, so the loop below works on the very controls
        // that ended the wait.
        test::waitUntil([&] { return !(controls = a11yShownByPrefix(host, c.prefix, c.className)).isEmpty(); }, 10000);
        ASSERT_FALSE(controls.isEmpty()) << "none shown";
        QWidget *target = nullptr;
        QString targetName;
        for (QWidget *control : std::as_const(controls)) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
            ASSERT_TRUE(face);
            const QString name = face->text(QAccessible::Name).trimmed();
            const std::string at = control->objectName().toStdString() + " \"" + name.toStdString() + "\"";
            EXPECT_TRUE(c.roles.contains(face->role())) << at << " has the role " << int(face->role());
            EXPECT_FALSE(name.isEmpty()) << at << " has no name";
            QAccessibleActionInterface *actions = face->actionInterface();
            EXPECT_TRUE(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                << at << " has no press action";
            EXPECT_TRUE(face->state().focusable) << at << " is out of the keyboard's reach";
            // A control that is already on cannot show that a press has worked, since its state
            // would read the same before and after.
            const bool on = face->state().checked || face->state().selected;
            // Without a wanted name the first control that is off is taken: with three swatches
            // and the first one checked, the second is pressed. With a name such as "Noon" the
            // match is by name alone, whatever the state.
            if (!target && (c.pressName.isEmpty() ? !on : name == c.pressName)) {
                target = control;
                targetName = name;
            }
        }
        ASSERT_TRUE(target) << "nothing to press";
        ASSERT_TRUE(a11yPressThroughAction(target));
        EXPECT_TRUE(test::waitUntil([&] { return c.pressed(targetName); }, 5000))
            << "pressing \"" << targetName.toStdString() << "\" did not do what its click does";
        // Clears a sheet the press may have opened, so the next row starts from the bare window.
        closeOverlays();
    }
}

// The reader as a screen reader meets it: the page it lands on is named; its drawer opens with
// the keyboard on a named control of the tab asked for, marks the chapter being read as
// selected, and Tab goes round the tab bar and the tab's rows without leaving the drawer; the
// search field's buttons are named and no result row is empty.
TEST_F(AccessibilityWalkTest, TheReaderAndItsDrawerAreNamedAndKeptToTheKeyboard) {
    // Follows one reader through its drawer: opening, the contents, the Tab order on three tabs,
    // the search, and Escape. The steps build on one another, so most of them are assertions that
    // end the test.
    ReaderPage *reader = openReaderWithBars(makeReadWork());
    ASSERT_TRUE(reader);
    const auto focusedName = [] {
        QWidget *focus = QApplication::focusWidget();
        return focus ? a11yName(focus).trimmed() : QString();
    };
    ASSERT_TRUE(press(QStringLiteral("reader"), QStringLiteral("reader-open-toc")));
    ReaderDrawer *drawer = reader->drawer();
    ASSERT_TRUE(test::waitUntil([&] { return drawer->isOpen() && drawer->isAncestorOf(QApplication::focusWidget()); }))
        << "the drawer opened with the keyboard on " << a11yFocusText().toStdString();
    EXPECT_FALSE(focusedName().isEmpty()) << "the drawer opened on an unnamed " << a11yFocusText().toStdString();
    // The chapter being read is the selected entry of the contents.
    QWidget *toc = a11yControl(window.get(), QStringLiteral("reader-drawer-toc"));
    ASSERT_TRUE(toc);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(toc);
    // Names are collected and not merely counted, so the message can show which rows were marked.
    // Exactly one must be selected, and it must hold "Dawn", the chapter whose address
    // makeReadWork returned.
    QStringList selected;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *row = list->child(i);
        if (row && row->state().selected) selected << row->text(QAccessible::Name);
    }
    EXPECT_EQ(selected.size(), 1) << "the current chapter is not the one entry marked selected: "
                                  << selected.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(!selected.isEmpty() && selected.first().contains(QStringLiteral("Dawn"))) << "the selected entry is not the chapter read";

    // On each tab, Tab from the tab bar goes through the tab's controls and back to the tab bar.
    const struct {
        // The object names Tab should stop on, in order, for each tab. The bookmark row has its
        // remove button as a second stop; the contents list is a single stop because its entries
        // are moved through with the arrows.
        const char *tab;
        QStringList stops;
    } tabs[] = {
        {"Contents", {QStringLiteral("reader-drawer-toc")}},
        {"Bookmarks", {QStringLiteral("reader-bookmark-row"), QStringLiteral("reader-bookmark-remove")}},
        {"Notes", {QStringLiteral("reader-annotation-row")}},
    };
    QTabBar *bar = drawer->tabs()->tabBar();
    for (const auto &t : tabs) {
        SCOPED_TRACE(t.tab);
        ASSERT_TRUE(pressTab(QStringLiteral("reader"), QLatin1String(t.tab)));
        // Each tab starts from the tab bar, so the number of presses does not depend on where
        // pressing the tab left the focus.
        bar->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // One press more than there are stops, the last of which should come back to the bar. For
        // Bookmarks that is three: the row, its remove button, and "tabs".
        for (int i = 0; i <= t.stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // Three outcomes are kept apart: the tab bar, a control of the drawer by its object
            // name, and anything outside by its full description. A focus that escapes thus shows
            // up in the compared text.
            reached << (focus == bar ? QStringLiteral("tabs") : focus && drawer->isAncestorOf(focus) ? focus->objectName() : a11yFocusText());
            if (focus && focus != bar && drawer->isAncestorOf(focus)) EXPECT_FALSE(focusedName().isEmpty()) << "unnamed stop";
        }
        EXPECT_EQ(reached.join(QStringLiteral(", ")).toStdString(),
                  (t.stops + QStringList{QStringLiteral("tabs")}).join(QStringLiteral(", ")).toStdString());
    }

    // The search tab: a query found in both chapters.
    ASSERT_TRUE(pressTab(QStringLiteral("reader"), QStringLiteral("Search")));
    QWidget *field = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (field = a11yControl(window.get(), QStringLiteral("reader-search-field"))) != nullptr; }));
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, QStringLiteral("line 3"));
    QWidget *results = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        results = a11yControl(window.get(), QStringLiteral("reader-search-results"));
        // Results arrive over time, so the wait asks for more than four rows. With eleven hits in
        // each chapter the query has plenty to offer.
        return results && QAccessible::queryAccessibleInterface(results)->childCount() > 4;
    }, 10000)) << "no results";
    QStringList unnamed;
    // The field's own buttons, such as one to clear it, are children of the line edit and easily
    // stay unnamed. Hidden ones are skipped, as they may appear only with text in the field.
    for (QToolButton *button : field->findChildren<QToolButton *>()) {
        if (button->isVisible() && a11yName(button).trimmed().isEmpty()) unnamed << QStringLiteral("a field button");
    }
    QAccessibleInterface *found = QAccessible::queryAccessibleInterface(results);
    for (int i = 0; i < found->childCount(); ++i) {
        QAccessibleInterface *row = found->child(i);
        if (row && row->text(QAccessible::Name).trimmed().isEmpty()) unnamed << QStringLiteral("result row %1").arg(i);
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    // Escape closes the drawer and the keyboard is back in the reader.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !drawer->isOpen() && reader->isAncestorOf(QApplication::focusWidget()); }))
        << "the keyboard is on " << a11yFocusText().toStdString();
}

// Sends a key to whatever has the focus at that moment. A widget must have it, so tests wait for
// the focus to arrive before the first call.
void readerKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The full-page reader used from the keyboard alone: opened by a screen reader's press on the
// work page's Read, it holds the keyboard; Tab goes from the text through every button of its
// bars; Return presses a focused button there as on the window's top bar; Back gives the
// keyboard to Read again.
TEST_F(AccessibilityWalkTest, TheFullPageReaderIsUsedFromTheKeyboardAlone) {
    // A fixed size makes the layout, and with it the number of pages and the visible bar buttons,
    // the same from run to run.
    window->resize(1440, 900);
    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Salt Road");
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter dawn = blockingWait(works->addChapter(QStringLiteral("Dawn"), work.id));
    QStringList paragraphs;
    // Ninety paragraphs fill more than the two pages that the wait below asks for, so that Right
    // has a page to turn to.
    for (int i = 0; i < 90; ++i) {
        paragraphs << QStringLiteral("The tide went out before the bells, and the carts waited on the causeway, line %1.").arg(i);
    }
    blockingWait(works->saveChapterMarkdownDocument(dawn.id, paragraphs.join(QStringLiteral("\n\n"))));

    // The chapter opens for writing; its Back leads to the work page with its Read.
    router()->go(QStringLiteral("/library/work/") + work.id);
    e2e::click(e2e::waitObject(window.get(), QStringLiteral("libraryChapterEditorBack")));
    // Called twice, once to see that the button arrives and once after the pause, because the work
    // card may have replaced it in between.
    const auto findRead = [&] { return e2e::waitNamedKind(window.get(), QStringLiteral("Read"), "inkvale::LibraryActionTabButton"); };
    ASSERT_TRUE(findRead());
    // The work card is built again once the work's counts are read: the Read that stays.
    test::waitUntil([] { return false; }, 600);
    // A guarded pointer, since the button must still exist when the reader is left. If it was
    // destroyed the pointer becomes null, and the last message can tell a lost button from a
    // misplaced focus.
    QPointer<QWidget> read = findRead();
    ASSERT_TRUE(read);

    // A screen reader's press: its cursor on Read, then the press action.
    read->setFocus(Qt::OtherFocusReason);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(read);
    ASSERT_TRUE(face && face->actionInterface());
    // The press goes through the accessible action and not a click, with the focus already on
    // Read, so that there is a place for the keyboard to return to.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ReaderPage *reader = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (ReaderPage *page : window->findChildren<ReaderPage *>()) {
            if (page->isVisible()) reader = page;
        }
        return reader && reader->isLoaded() && reader->pageCount() > 2;
    }, 15000))
        << (reader ? reader->pageCount() : -1) << " pages at " << router()->currentLocation().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return reader->isAncestorOf(QApplication::focusWidget()); }))
        << "the reader did not take the keyboard; it is on " << a11yFocusText().toStdString();
    // The first key is the reader's.
    readerKey(Qt::Key_Right);
    EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == 1; })) << "the first Right turned no page";

    // Return shows the bars; Tab then goes from the text through each of their buttons in turn.
    readerKey(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return reader->chromeVisible() && reader->chrome()->progress() == 1; }));
    QStringList expected;
    // The expected order is taken from the bars themselves, less the buttons that are hidden or
    // disabled, which Tab skips. The test thus checks that the real focus chain agrees with the
    // order the bars declare.
    for (QToolButton *button : reader->chrome()->keyboardOrder()) {
        if (button->isVisible() && button->isEnabled()) expected << button->objectName();
    }
    ASSERT_GE(expected.size(), 7);
    QStringList reached;
    // As many presses as there are buttons, starting from the text. If one stop is missing or
    // doubled, the lists differ from there on.
    for (int i = 0; i < expected.size(); ++i) {
        readerKey(Qt::Key_Tab);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(reached, expected);

    // Return on a focused bar button presses it, as Space does.
    QWidget *settings = reader->chrome()->button(QStringLiteral("reader-chrome-settings"));
    settings->setFocus(Qt::TabFocusReason);
    readerKey(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) != nullptr; }))
        << "Return on the settings button opened nothing";
    readerKey(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(window.get()); }));
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == settings; }))
        << "the sheet gave the keyboard to " << a11yFocusText().toStdString();

    // Back, from the keyboard: the work page again, with the keyboard on Read.
    QWidget *back = reader->chrome()->button(QStringLiteral("reader-chrome-back"));
    back->setFocus(Qt::TabFocusReason);
    // Back may destroy the reader, so it is watched through a guarded pointer. Both a destroyed
    // page and a hidden one count as left; asking the plain pointer could touch freed memory.
    const QPointer<ReaderPage> guarded(reader);
    readerKey(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !guarded || !guarded->isVisible(); })) << "Return on Back did not leave";
    EXPECT_TRUE(test::waitUntil([&] { return read && QApplication::focusWidget() == read; }))
        << "after Back the keyboard is on " << a11yFocusText().toStdString() << (read ? " (Read is there)" : " (Read is gone)");
}

// Return presses the window's top bar buttons that have the keyboard: Settings opens its
// dialog, Home goes home.
TEST_F(AccessibilityWalkTest, ReturnPressesTheTopBarsFocusedButton) {
    // The two buttons are checked one after the other. The Settings dialog has to be closed again
    // in between, or it would lie over the tab that is pressed next.
    window->resize(1440, 900);
    QWidget *settings = e2e::waitObject(window.get(), QStringLiteral("desktop-top-settings"));
    ASSERT_TRUE(settings);
    settings->setFocus(Qt::TabFocusReason);
    readerKey(Qt::Key_Return);
    EXPECT_TRUE(e2e::waitObject(window.get(), QStringLiteral("app-settings-page"), 5000)) << "Return on Settings opened nothing";
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));

    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Field Notes");
    const PlumetWork work = blockingWait(works->createWork(draft));
    blockingWait(works->addChapter(QStringLiteral("Tides"), work.id));
    router()->go(QStringLiteral("/library/work/") + work.id);
    // The location is checked before Home is pressed, since the final check only asks that the
    // work's id is no longer in it. Without this it could pass before the work was ever opened.
    ASSERT_TRUE(test::waitUntil([&] { return router()->currentLocation().contains(work.id); }));
    QWidget *home = e2e::waitObject(window.get(), QStringLiteral("desktop-tab-home"));
    ASSERT_TRUE(home);
    home->setFocus(Qt::TabFocusReason);
    readerKey(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !router()->currentLocation().contains(work.id); }))
        << "Return on Home stayed at " << router()->currentLocation().toStdString();
}

// A character card's menu (edit, delete) opens from the keyboard: the menu key on the focused
// card, and the button the card shows while it has the keyboard. Closed, the keyboard is back.
TEST_F(AccessibilityWalkTest, ACharacterCardsMenuOpensFromTheKeyboardAndGivesItBack) {
    StoryRepository &story = services().get<StoryWorkspaceRepository>()->storyRepository();
    const MadeWork made = makeWork(QStringLiteral("The Salt Road"), {QStringLiteral("Dawn")});
    blockingWait(story.createBondGraphSeed(made.work.id, std::nullopt));
    // At least two characters are needed, because the last part of the test moves on from the
    // first card to the next.
    ASSERT_GE(blockingWait(story.listCharacterBlocks(made.work.id)).size(), 2);
    ASSERT_TRUE(go(made.at + QStringLiteral("/chapter/") + made.chapters.first().id, QStringLiteral("Chapter text")));
    ASSERT_TRUE(press(QStringLiteral("rail"), QStringLiteral("desktop-rail-characters")));

    CharacterGridList *grid = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (CharacterGridList *shown : window->findChildren<CharacterGridList *>()) {
            // Keeps the first visible list that has cards; a list still without cards is waited
            // for.
            if (shown->isVisible() && !shown->tiles().isEmpty() && !grid) grid = shown;
        }
        return grid != nullptr;
    }, 10000)) << (a11yDump(window.get()), "no character card shown");
    // The list's own entries serve as the reference for the menus read below. There are two of
    // them, edit and delete, and the order is compared as well.
    const QStringList entries = grid->menuEntries();
    ASSERT_EQ(entries.size(), 2);
    QWidget *tile = grid->tiles().first();
    QWidget *more = grid->moreButton(0);
    ASSERT_TRUE(more);
    // Checked before the card has the focus, so that its appearance afterwards can be put down to
    // the focus.
    EXPECT_FALSE(more->isVisible()) << "the card shows its button before it has the keyboard";
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return tile->hasFocus(); }));
    EXPECT_TRUE(more->isVisible()) << "the focused card shows no way to its menu";
    EXPECT_FALSE(a11yName(more).isEmpty());

    // The menu key and Shift+F10 are the two usual ways to ask for a context menu by keyboard, and
    // both must open the same entries.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        // Created before the key is sent, because the key press does not return until the menu it
        // opens is closed again.
        A11yMenuAnswer answer(this->window.get());
        QTest::keyClick(tile, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(answer.entries, entries);
        // Under load the offscreen platform may not hand activation back to the window when the
        // popup closes (a desktop does); the widget the keyboard returns to is what is checked.
        EXPECT_TRUE(test::waitUntil([&] {
            if (!QApplication::activeWindow()) QApplication::setActiveWindow(window.get());
            return QApplication::focusWidget() == tile;
        })) << "the keyboard is on " << a11yFocusText().toStdString();
    }

    // Tab goes from the card to its button, which opens the same menu.
    QTest::keyClick(tile, Qt::Key_Tab);
    ASSERT_TRUE(test::waitUntil([&] { return more->hasFocus(); })) << "Tab went to " << a11yFocusText().toStdString();
    {
        // The block ends the life of this helper before the focus is checked. Here the entries are
        // waited for, as the button may open its menu a moment after Space.
        A11yMenuAnswer answer(this->window.get());
        QTest::keyClick(more, Qt::Key_Space);
        EXPECT_TRUE(test::waitUntil([&] { return !answer.entries.isEmpty(); }));
        EXPECT_EQ(answer.entries, entries);
    }
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == more; })) << "the keyboard is on " << a11yFocusText().toStdString();
    // On to the next card: the first one's button goes, the next one's shows.
    QTest::keyClick(more, Qt::Key_Tab);
    // The cast fails if Tab went to anything but another card, including no widget at all. The
    // first card's button must then be hidden and the new card's visible, so only the card with
    // the keyboard offers its menu.
    auto *next = qobject_cast<CharacterTappableItem *>(QApplication::focusWidget());
    ASSERT_TRUE(next && next != tile) << "Tab went to " << a11yFocusText().toStdString();
    EXPECT_FALSE(more->isVisible());
    auto *nextMore = next->findChild<QWidget *>(QStringLiteral("character-grid-tile-more"));
    EXPECT_TRUE(nextMore && nextMore->isVisible());
}

// With a rail panel open, Tab goes through the panel and the rail, never through the chapter,
// its tree and the grips under the panel's barrier, and reaches the panel's canvas soon.
TEST_F(AccessibilityWalkTest, WithARailPanelOpenTabPassesOverWhatLiesUnderIt) {
    auto works = services().get<StoryWorkspaceRepository>();
    // Seven chapters in all, Dawn and Tide 1 to Tide 6, so the tree under the panel has a number
    // of rows that Tab might wrongly stop on.
    QStringList titles = {QStringLiteral("Dawn")};
    for (int i = 0; i < 6; ++i) titles << QStringLiteral("Tide %1").arg(i + 1);
    const MadeWork made = makeWork(QStringLiteral("The Salt Road"), titles);
    const PlumetChapter dawn = made.chapters.first();
    blockingWait(works->saveChapterMarkdownDocument(dawn.id, QStringLiteral("The tide went out before the bells.")));
    blockingWait(works->storyRepository().createRhythmGraphSeed(QString(), made.work.id));
    ASSERT_TRUE(go(made.at + QStringLiteral("/chapter/") + dawn.id, QStringLiteral("Chapter text")));
    QWidget *text = a11yControl(window.get(), QStringLiteral("Chapter text"));
    a11yClick(text);
    ASSERT_TRUE(test::waitUntil([&] { return text->hasFocus(); }));
    ASSERT_TRUE(press(QStringLiteral("rail"), QStringLiteral("desktop-rail-outline")));

    QWidget *column = nullptr;
    QGraphicsView *canvas = nullptr;
    // The canvas must lie inside the panel's column. The wait covers the panel opening as well as
    // its graph being loaded.
    ASSERT_TRUE(test::waitUntil([&] {
        column = a11yControl(window.get(), QStringLiteral("desktop-work-panel-column"));
        for (QGraphicsView *view : e2e::storyCanvases(window.get())) {
            if (column && column->isAncestorOf(view)) canvas = view;
        }
        return canvas != nullptr;
    }, 10000));
    // The column's parent holds both the panel and the page beneath it, which makes it the area to
    // watch for stray stops.
    QWidget *workspace = column->parentWidget();
    QWidget *rail = a11yControl(window.get(), QStringLiteral("desktop-work-right-rail"));
    ASSERT_TRUE(workspace && rail);
    // Covered means inside the workspace but neither in the panel nor in the rail beside it. The
    // rail's handle is excepted by name, as it stays within reach.
    const auto covered = [&](QWidget *w) {
        return workspace->isAncestorOf(w) && !column->isAncestorOf(w) && !rail->isAncestorOf(w) &&
               w->objectName() != QLatin1String("desktop-rail-handle");
    };
    // Everything the author reaches by Tab and Shift+Tab, until the canvas.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
        // Forwards from the panel, which takes the keyboard as it opens; backwards from its rail button.
        QWidget *start = a11yControl(window.get(), back ? QStringLiteral("desktop-rail-outline") : QStringLiteral("desktop-work-panel-outline"));
        ASSERT_TRUE(start);
        start->setFocus(Qt::OtherFocusReason);
        int presses = 0;
        QStringList under;
        if (qEnvironmentVariableIsSet("INKVALE_A11Y_DUMP")) std::fprintf(stderr, "  from: %s\n", qPrintable(a11yFocusText()));
        // Goes on until the canvas has the focus or 120 presses are used up. Stops on covered
        // widgets are collected and not failed at once, so the message can list the whole detour.
        while (presses < 120 && !canvas->hasFocus()) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            ++presses;
            if (QWidget *now = QApplication::focusWidget(); now && covered(now)) under << a11yFocusText();
            if (qEnvironmentVariableIsSet("INKVALE_A11Y_DUMP")) std::fprintf(stderr, "  tab %d: %s\n", presses, qPrintable(a11yFocusText()));
        }
        ASSERT_TRUE(canvas->hasFocus()) << "it never reaches the canvas; it is on " << a11yFocusText().toStdString();
        EXPECT_TRUE(under.isEmpty()) << "it went under the panel to " << under.join(QStringLiteral(", ")).toStdString();
        // The panel's own controls, and backwards the rail and the window's bars before them.
        EXPECT_LE(presses, 20);
    }
}

// The canvas of a work in a background tab is not on screen: none of its cards says it is.
TEST_F(AccessibilityWalkTest, CanvasCardsOfAWorkInABackgroundTabAreNotReportedAsShown) {
    StoryRepository &story = services().get<StoryWorkspaceRepository>()->storyRepository();
    // Two works, each with an outline, kept as addresses. Opening the second moves the first into
    // a background tab.
    QStringList workAt;
    for (const char *title : {"The Salt Road", "Field Notes"}) {
        const MadeWork made = makeWork(QString::fromLatin1(title), {QStringLiteral("Dawn")});
        blockingWait(story.createRhythmGraphSeed(QString(), made.work.id));
        workAt << made.at;
    }
    ASSERT_TRUE(go(workAt[0], QStringLiteral("desktop-work-menu")));
    ASSERT_TRUE(press(QStringLiteral("rail"), QStringLiteral("desktop-rail-outline")));
    QGraphicsView *first = nullptr;
    ASSERT_TRUE(e2e::waitCanvasNode(window.get(), QStringLiteral("Book:"), &first, 10000));
    // A card on screen must not claim to be hidden. Without this check, a canvas that calls its
    // cards invisible in every case would pass the rest of the test.
    ASSERT_FALSE(e2e::canvasNodes(first).first()->state().invisible) << "a shown card says it is not shown";
    const QPointer<QGraphicsView> shown = first;
    ASSERT_TRUE(go(workAt[1], QStringLiteral("desktop-work-menu")));
    ASSERT_TRUE(test::waitUntil([&] { return !shown || !shown->isVisible(); })) << "the first work's canvas is still shown";
    // A late snapshot may have built the first work's canvas again: every canvas off screen counts.
    QStringList seen;
    int hiddenCards = 0;
    // Looks through the hidden views of the window and asks each card for its state. The cards are
    // counted too, because with no hidden canvas left the list of wrong answers would be empty and
    // prove nothing.
    for (QGraphicsView *view : window->findChildren<QGraphicsView *>()) {
        if (view->isVisible()) continue;
        for (QAccessibleInterface *node : e2e::canvasNodes(view)) {
            ++hiddenCards;
            if (!node->state().invisible) seen << node->text(QAccessible::Name);
        }
    }
    EXPECT_GT(hiddenCards, 0) << "the background tab kept no canvas to ask";
    EXPECT_TRUE(seen.isEmpty()) << "reported as shown: " << seen.join(QStringLiteral(", ")).toStdString();
}

// The same walk, signed in against the fake back end: the pages an author reads, dresses and
// keeps a book on, and the account's pages, each reached the way an author gets there.
class SignedInAccessibilityWalkTest : public AccessibilityWalkTest {
protected:
    // The back end is filled and its address put into the environment before the base SetUp starts
    // the window, so the application meets the finished state from its first request. Accounts
    // come first, since the other seeds refer to them.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        // The id of the account the test signs in with. Wallet and check-ins are seeded for it, so
        // its pages have something to show.
        const QString writer = backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->id;
        backEnd.wallet().seedDemo(writer);
        backEnd.checkins().seedDemo(writer);
        backEnd.cash().seedDemo(backEnd.accounts());
        backEnd.growth().seedDemo(backEnd.accounts());
        backEnd.invites().seedDemo(backEnd.accounts());
        backEnd.messages().seedDemo(QDateTime::currentMSecsSinceEpoch());
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        AccessibilityWalkTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function. Without this test,
        // the next lines would go on with a window that may be null.
        if (HasFatalFailure()) return;
        // From here press uses a control's accessible action in place of a mouse click, so the
        // signed-in walks also prove that each step on the way can be taken by a screen reader.
        pressByScreenReader = true;
        window->resize(1440, 900);
        ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    }

    // Dialogs close while the window still lives, then the base shuts the application down, and
    // the address leaves the environment last. Tests in the same process that run without a back
    // end do not inherit it.
    void TearDown() override {
        closeUtilityDialogs();
        AccessibilityWalkTest::TearDown();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    // Finds an open dialog by the start of its object name, whichever page it shows. Null means
    // none is open.
    QWidget *openUtilityDialog() const {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && w->objectName().startsWith(QLatin1String("desktop-utility-dialog-"))) return w;
        }
        return nullptr;
    }

    // Tries up to three times, giving each press of the close button three seconds. The window is
    // tested first because TearDown also runs after a SetUp that failed to create it.
    void closeUtilityDialogs() {
        for (int i = 0; i < 3 && window && openUtilityDialog(); ++i) {
            if (QWidget *close = a11yControl(window.get(), QStringLiteral("desktop-utility-close"))) a11yClick(close);
            test::waitUntil([&] { return openUtilityDialog() == nullptr; }, 3000);
        }
    }

    // From `from` (a location, or where the window is when empty), the controls pressed in
    // turn as the author presses them, until `shows` is on screen.
    std::function<bool()> through(const QString &from, const QStringList &steps, const QString &shows) {
        // Everything is captured by value, as the result is stored in a table. It first clears
        // sheets and dialogs, so each call takes the whole way again from the top bar or from the
        // given address.
        return [this, from, steps, shows] {
            closeOverlays();
            closeUtilityDialogs();
            // With steps to take, arrival at the address is judged by the first of them being on
            // screen; with none, by the final control itself.
            if (!from.isEmpty() && !go(from, steps.isEmpty() ? shows : steps.first())) return false;
            for (const QString &step : steps) {
                const auto ready = [&] {
                    QWidget *control = a11yControl(window.get(), step);
                    // An active popup counts as ready, because the next step may be one of its
                    // entries, which are actions that a11yControl does not see. A disabled control
                    // is waited for, since it may be enabled once the page has its data.
                    return (control && control->isEnabled()) || QApplication::activePopupWidget();
                };
                // Keys and tabs are found when pressed.
                const bool found = step.startsWith(QLatin1String("key:")) || step.startsWith(QLatin1String("tab:"));
                if (!found && !test::waitUntil(ready, 10000)) {
                    ADD_FAILURE() << "on the way to " << shows.toStdString() << ": no \"" << step.toStdString() << "\"";
                    return false;
                }
                // A page that has its answer builds its controls again: press the ones that stay.
                test::waitUntil([] { return false; }, 300);
                // Asked a second time because the pause gives the page room to replace its
                // controls, and the one found before may be gone or disabled for now.
                if (!found) test::waitUntil(ready, 10000);
                if (!press(shows, step)) return false;
                test::waitUntil([] { return false; }, 150);
            }
            return test::waitUntil([&] { return a11yControl(window.get(), shows) != nullptr; }, 15000);
        };
    }

    template <typename Page>
    Page *shown() const {
        // Gives the first visible page of that type, or null. Background tabs may keep hidden
        // pages of the same type, so the visibility test matters.
        for (Page *page : window->findChildren<Page *>()) {
            if (page->isVisible()) return page;
        }
        return nullptr;
    }

    // The reader turns pages with the arrow and page keys, and shows its bars with Return.
    void checkReaderKeyboard() {
        // Runs as the keyboard part of the reader's table entry, after the page was reached again.
        // A failed assertion leaves just this method, and the table goes on.
        auto *reader = shown<ReaderPage>();
        ASSERT_TRUE(reader);
        ASSERT_TRUE(test::waitUntil([&] { return reader->isLoaded() && reader->pageCount() > 2; }, 15000))
            << "the chapter has " << reader->pageCount() << " pages";
        // Opened, the text has the keyboard.
        ASSERT_TRUE(test::waitUntil([&] { return reader->isAncestorOf(QApplication::focusWidget()); }))
            << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        // The later checks are relative to this page: Right leads to first + 1, Page Down to first
        // + 2, Left back to first + 1. Starting at page 0 this needs pages 0, 1 and 2, hence the
        // wait for more than two.
        const int first = reader->pageIndex();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == first + 1; })) << "Right does not turn the page";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == first + 2; })) << "Page Down does not turn the page";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == first + 1; })) << "Left does not turn back";
        // Shift+Down selects a line of the page; Return offers what a selection offers; Escape
        // lets the selection go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(test::waitUntil([&] { return a11yControl(window.get(), QStringLiteral("reader-selection-highlight")); }))
            << "Shift+Down and Return offer no selection toolbar; the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return !a11yControl(window.get(), QStringLiteral("reader-selection-highlight")); }))
            << "Escape leaves the selection toolbar open";
        EXPECT_EQ(reader->pageIndex(), first + 1) << "selecting turned the page";
        // The earlier state is kept because Return switches the bars. With the selection gone it
        // must mean the bars again and no longer the selection's toolbar.
        const bool bars = reader->chromeVisible();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(test::waitUntil([&] { return reader->chromeVisible() != bars; })) << "Return does not show the bars";
        EXPECT_TRUE(test::waitUntil([&] {
            QWidget *settings = a11yControl(window.get(), QStringLiteral("reader-chrome-settings"));
            return settings && settings->isEnabled();
        })) << "the bars' controls are not there to reach";
    }

    // Tab reaches the cover canvas and picks a layer; the arrows move a layer that moves.
    void checkCoverKeyboard() {
        // The canvas exists only once the page is in its ready phase, so both are waited for
        // together before the pointer is used.
        auto *cover = shown<CoverWorkPage>();
        ASSERT_TRUE(cover);
        ASSERT_TRUE(test::waitUntil([&] { return cover->phase() == CoverWorkPage::Phase::ready && cover->canvas(); }, 15000));
        CoverDesignerCanvas *canvas = cover->canvas();
        for (int i = 0; i < 200 && !canvas->hasFocus(); ++i) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
        }
        ASSERT_TRUE(canvas->hasFocus()) << "Tab never reaches the cover canvas";
        CoverDesignerController *designer = cover->controller();
        ASSERT_TRUE(designer->selectedLayer()) << "Tab into the canvas picks no layer";
        // The background stays put: Tab on to a layer that moves.
        for (int i = 0; i < 8 && designer->selectedLayer()->kind == CoverDesignerLayerKind::background; ++i) {
            // Moves the selection to the next layer, for as long as the background is selected and
            // at most eight times.
            QTest::keyClick(canvas, Qt::Key_Down);
        }
        const CoverDesignerLayerEntry *layer = designer->selectedLayer();
        ASSERT_TRUE(layer && layer->kind != CoverDesignerLayerKind::background) << "the keyboard reaches no layer but the background";
        // The id and the rectangle are copied before the keys are sent, since moving a layer may
        // replace the entry the pointer refers to. Afterwards the layer is fetched again and its
        // id compared, so that the positions of two different layers are not mixed up.
        const QString id = layer->id;
        const QRectF before = designer->rectForLayer(*layer);
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        test::waitUntil([] { return false; }, 100);
        ASSERT_TRUE(designer->selectedLayer() && designer->selectedLayer()->id == id);
        const QRectF after = designer->rectForLayer(*designer->selectedLayer());
        // Only the direction is checked, not the distance, so the test does not depend on the size
        // of a step.
        EXPECT_GT(after.left(), before.left()) << "Shift+Right does not move the layer";
        EXPECT_GT(after.top(), before.top()) << "Shift+Down does not move the layer";
    }

    // A member, so each test gets a fresh back end, and it is still there while TearDown shuts the
    // application down.
    test::FakeBackEnd backEnd;
};

// Seeds one work with long text, an outline, relationships, a world and a foreshadowing thread, so
// the pages in the table have content to name. Reader and cover designer also bring a keyboard
// check of their own.
TEST_F(SignedInAccessibilityWalkTest, EveryPageOfReadingDressingAndKeepingABookIsNamedAndReachable) {
    auto works = services().get<StoryWorkspaceRepository>();
    StoryRepository &story = works->storyRepository();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Salt Road");
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter dawn = blockingWait(works->addChapter(QStringLiteral("Dawn"), work.id));
    const PlumetChapter noon = blockingWait(works->addChapter(QStringLiteral("Noon"), work.id));
    // Long enough for the reader to have pages to turn.
    QStringList paragraphs;
    for (int i = 0; i < 60; ++i) {
        paragraphs << QStringLiteral("The tide went out before the bells, and the salt carts waited on the causeway "
                                     "while the harbour master counted them again, paragraph %1.").arg(i + 1);
    }
    blockingWait(works->saveChapterMarkdownDocument(dawn.id, paragraphs.join(QStringLiteral("\n\n"))));
    blockingWait(works->saveChapterMarkdownDocument(noon.id, QStringLiteral("The bells rang at noon.")));
    blockingWait(story.createRhythmGraphSeed(QString(), work.id));
    blockingWait(story.createBondGraphSeed(work.id, std::nullopt));
    blockingWait(story.createWorldGraphSeed(work.id, QStringLiteral("en")));
    ForeshadowingDraft thread;
    thread.workId = work.id;
    thread.description = QStringLiteral("The harbour master's count");
    thread.plant.chapterId = dawn.id;
    thread.plant.startOffset = 0;
    thread.plant.endOffset = 4;
    thread.plant.excerpt = QStringLiteral("The tide");
    blockingWait(story.createForeshadowingBlock(thread));

    const QString workAt = QStringLiteral("/library/work/") + work.id;
    const QString chapterAt = workAt + QStringLiteral("/chapter/") + dawn.id;
    // The menu entry is pressed by its visible text, so the text is taken from the localization by
    // key and follows its wording.
    const QString designer = appText(QStringLiteral("i18nCoverSourceManual"));
    const QStringList mine = {QStringLiteral("desktop-top-user")};
    const QStringList settings = {QStringLiteral("desktop-top-settings")};

    // The paths with key:Right walk the drawer's further tabs: one press for the second tab, two
    // for the third, three for the fourth. Each path starts again from a closed drawer.
    const QStringList readerBars = {QStringLiteral("reader-open-toc"), QStringLiteral("reader-chrome-settings"),
                                    QStringLiteral("reader-open-brightness"), QStringLiteral("reader-open-controls"),
                                    QStringLiteral("reader-open-typeset"), QStringLiteral("reader-open-toc > key:Right"),
                                    QStringLiteral("reader-open-toc > key:Right > key:Right"),
                                    QStringLiteral("reader-open-toc > key:Right > key:Right > key:Right")};
    QStringList readerOpeners;
    // Return shows the bars, as the centre tap does.
    for (const QString &opener : readerBars) readerOpeners << QStringLiteral("key:Return > ") + opener;
    // The quick mode is chosen first where a path needs its buttons, and the title layer is
    // selected first where a path needs the chips of a text layer. The chips would not be there
    // otherwise.
    const QStringList coverOpeners = {
        QStringLiteral("cover-mode-quick > cover-quick-template"), QStringLiteral("cover-mode-quick > cover-quick-font"),
        QStringLiteral("cover-mode-quick > cover-quick-effects"), QStringLiteral("cover-more-menu"),
        QStringLiteral("cover-menu-chip-editorColorGroup"), QStringLiteral("cover-menu-chip-coverPropertyPicture"),
        QStringLiteral("cover-toolbar-title"), QStringLiteral("cover-toolbar-add"),
        // The chips of the selected text layer, each opening its sheet.
        QStringLiteral("cover-toolbar-title > cover-menu-chip-coverPropertyFont"),
        QStringLiteral("cover-toolbar-title > cover-menu-chip-coverPropertyFontSize"),
        QStringLiteral("cover-toolbar-title > cover-menu-chip-coverPropertyColor"),
        QStringLiteral("cover-toolbar-title > cover-menu-chip-coverWorkEffectsAction")};
    const QStringList dataManagement = settings + QStringList{QStringLiteral("app-settings-group-tile-workspace")};
    const QStringList messages = mine + QStringList{QStringLiteral("mine-messages-entry")};
    const QStringList invites = mine + QStringList{QStringLiteral("mine-invites-entry")};

    // Most entries start from an empty address, which means from wherever the window is, and go
    // through the top bar's panels. The ways build on one another: the ledger's path is the
    // wallet's path with one more step.
    const QList<A11yPage> pages = {
        {QStringLiteral("reader"), through(chapterAt, {QStringLiteral("desktop-top-read")}, QStringLiteral("reader-page")),
         readerOpeners,
         {},
         [this] { checkReaderKeyboard(); }},
        {QStringLiteral("work overview"), through(workAt, {}, QStringLiteral("library-work-section-control")),
         {QStringLiteral("library-work-section-plot"), QStringLiteral("library-work-section-characters"),
          QStringLiteral("library-work-section-plot > work-foreshadowing-more")}},
        {QStringLiteral("foreshadowing board"),
         through(workAt, {QStringLiteral("desktop-rail-foreshadowing")}, QStringLiteral("desktop-work-panel-foreshadowing")), {}},
        {QStringLiteral("cover designer"),
         through(workAt, {QStringLiteral("desktop-cover-source-picker"), designer}, QStringLiteral("cover-work-ready")),
         coverOpeners,
         {},
         [this] { checkCoverKeyboard(); }},
        {QStringLiteral("hand-off"), through(chapterAt, {QStringLiteral("desktop-top-sync")}, QStringLiteral("handoff-work-title")), {}},
        {QStringLiteral("statistics"),
         through(QStringLiteral("/home"), {QStringLiteral("library-home-stat-writing")}, QStringLiteral("stats-page")), {}},
        {QStringLiteral("my page"), through({}, mine, QStringLiteral("mine-account-card")), {}},
        {QStringLiteral("growth"), through({}, mine + QStringList{QStringLiteral("mine-growth-entry")}, QStringLiteral("growth-landing-page")), {}},
        {QStringLiteral("cloud space"), through({}, mine + QStringList{QStringLiteral("mine-cloud-space-entry")}, QStringLiteral("cloud-space-action-enable")),
         {QStringLiteral("cloud-space-action-delete"), QStringLiteral("cloud-space-action-restore")}},
        {QStringLiteral("message centre"), through({}, messages, QStringLiteral("message-center-page")),
         {QStringLiteral("tab:System"), QStringLiteral("tab:Direct")}},
        {QStringLiteral("conversation"),
         through({}, messages + QStringList{QStringLiteral("tab:Direct"), QStringLiteral("message-tile")},
                 QStringLiteral("message-private-conversation-page")),
         {}},
        {QStringLiteral("invite centre"), through({}, invites, QStringLiteral("invite-share-button")), {QStringLiteral("invite-relations-row")}},
        {QStringLiteral("share page"), through({}, invites + QStringList{QStringLiteral("invite-share-button")}, QStringLiteral("invite-share-page")), {}},
        {QStringLiteral("wallet"), through({}, mine + QStringList{QStringLiteral("mine-wallet-entry")}, QStringLiteral("wallet-open-ledger")), {}},
        {QStringLiteral("ledger"),
         through({}, mine + QStringList{QStringLiteral("mine-wallet-entry"), QStringLiteral("wallet-open-ledger")}, QStringLiteral("credit-ledger-page")),
         {}},
        {QStringLiteral("cash wallet"), through({}, mine + QStringList{QStringLiteral("mine-cash-wallet-entry")}, QStringLiteral("cash-overview-withdraw")),
         {QStringLiteral("cash-overview-withdraw")}},
        {QStringLiteral("settings"), through({}, settings, QStringLiteral("settings-appearance-tile")), {}},
        {QStringLiteral("data management"), through({}, dataManagement, QStringLiteral("_buildClearCacheTile")),
         {QStringLiteral("_buildClearCacheTile"), QStringLiteral("_buildClearDataTile"), QStringLiteral("_buildDataBoundaryTile")}},
        {QStringLiteral("about"),
         through({}, settings + QStringList{QStringLiteral("settings-about-tile-settings-about-us")}, QStringLiteral("settings-about-page")),
         {}},
        {QStringLiteral("update"),
         through({}, settings + QStringList{QStringLiteral("settings-about-tile-settings-about-us")}, QStringLiteral("settings-about-update-tile")),
         {QStringLiteral("settings-about-update-tile")}},
        {QStringLiteral("feedback"),
         through({}, settings + QStringList{QStringLiteral("settings-about-tile-settings-about-feedback")}, QStringLiteral("settings-about-page")),
         {}},
        {QStringLiteral("help"),
         through({}, settings + QStringList{QStringLiteral("settings-about-tile-settings-about-help")}, QStringLiteral("settings-about-page")),
         {}},
        {QStringLiteral("feedback rewards"),
         through({}, settings + QStringList{QStringLiteral("settings-about-tile-settings-about-feedback-reward")},
                 QStringLiteral("settings-about-page")),
         {}},
    };
    walkTable(pages);
}

// The community's pages, the store's and the calls', each reached from the top bar's academy
// and person panels with the stand-in's academies, store, forum and calls seeded.
TEST_F(SignedInAccessibilityWalkTest, EveryCommunityStoreAndCallsPageIsNamedAndReachable) {
    // One moment is used for the seeds that take a time, so their entries agree with one another.
    // Seeding after sign-in is early enough here, as these pages load their data when they are
    // opened.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
    backEnd.store().seedDemo(backEnd.accounts(), now);
    backEnd.forum().seedDemo(now);
    backEnd.calls().seedDemo(backEnd.accounts());
    backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), now);
    backEnd.legacyMigration().seedDemo();
    const QStringList academy = {QStringLiteral("desktop-top-academy")};
    const QStringList mine = {QStringLiteral("desktop-top-user")};
    const QStringList author = mine + QStringList{QStringLiteral("mine-author-home-entry")};
    const QStringList reading = mine + QStringList{QStringLiteral("mine-reading-entry")};
    // The lists below grow from this one. The console's path has four steps: the academy panel,
    // the academy, its more button and the console entry. The pages behind the console add a
    // fifth, so a renamed control early in the chain breaks many entries at once.
    const QStringList qingdeng = academy + QStringList{QStringLiteral("community-mine-academy-c-qingdeng")};
    const QStringList console = qingdeng + QStringList{QStringLiteral("community-detail-more"),
                                                       QStringLiteral("community-overflow-communityConsoleEntry")};
    const QStringList migration = {QStringLiteral("desktop-top-settings"), QStringLiteral("app-settings-group-tile-workspace"),
                                   QStringLiteral("settings-contribution-workspace-legacy-migration.entry")};
    const QStringList calls = mine + QStringList{QStringLiteral("mine-calls-entry")};

    // Some pages appear twice with different openers, such as the author page, once for its edit
    // button and once for the lists in its segments. An entry is walked as reached and again after
    // each of its openers.
    const QList<A11yPage> pages = {
        {QStringLiteral("community home"), through({}, academy, QStringLiteral("community-home-page")), {}},
        {QStringLiteral("own author page"), through({}, author, QStringLiteral("community-author-profile-edit")),
         {QStringLiteral("community-author-profile-edit")}},
        {QStringLiteral("reading home"), through({}, mine + QStringList{QStringLiteral("mine-reading-entry")}, QStringLiteral("community-entry-page")), {}},
        {QStringLiteral("my submissions"),
         through({}, mine + QStringList{QStringLiteral("mine-submissions-entry")}, QStringLiteral("my-submissions-page")), {}},
        {QStringLiteral("calls home"), through({}, mine + QStringList{QStringLiteral("mine-calls-entry")}, QStringLiteral("call-home-page")), {}},
        {QStringLiteral("academy page"), through({}, qingdeng, QStringLiteral("community-detail-page")),
         {QStringLiteral("community-segment-1"), QStringLiteral("community-segment-2"), QStringLiteral("community-segment-3"),
          QStringLiteral("community-detail-more")}},
        {QStringLiteral("article editor"), through({}, qingdeng + QStringList{QStringLiteral("community-post-fab")},
                                                   QStringLiteral("forum-article-editor-title")),
         {}},
        {QStringLiteral("academy console"), through({}, console, QStringLiteral("community-console-page")), {}},
        {QStringLiteral("academy editor"),
         through({}, console + QStringList{QStringLiteral("community-console-edit")}, QStringLiteral("community-editor-name")), {}},
        {QStringLiteral("members"),
         through({}, console + QStringList{QStringLiteral("community-console-manage-members")}, QStringLiteral("community-members-list")),
         {}},
        {QStringLiteral("join requests"),
         through({}, console + QStringList{QStringLiteral("community-console-join-requests")}, QStringLiteral("community-join-requests-page")),
         {}},
        {QStringLiteral("review queue"),
         through({}, console + QStringList{QStringLiteral("community-console-review-queue")}, QStringLiteral("review-community-page")), {}},
        {QStringLiteral("store operations"),
         through({}, console + QStringList{QStringLiteral("community-console-store-operations")},
                 QStringLiteral("community-store-operations-page")),
         {}},
        {QStringLiteral("verification"),
         through({}, console + QStringList{QStringLiteral("community-console-verification")}, QStringLiteral("community-verification-page")),
         {}},
        {QStringLiteral("cooperation console"),
         through({}, console + QStringList{QStringLiteral("community-console-business")}, QStringLiteral("community-cooperation-console-page")),
         {}},
        {QStringLiteral("moderation queue"),
         through({}, console + QStringList{QStringLiteral("community-console-moderation-queue")}, QStringLiteral("moderation-queue-page")), {}},
        {QStringLiteral("forum moderation"),
         through({}, console + QStringList{QStringLiteral("community-console-forum-moderation")}, QStringLiteral("forum-moderation-page")), {}},
        {QStringLiteral("academy search"),
         through({}, academy + QStringList{QStringLiteral("community-home-search-button")}, QStringLiteral("community-search-page")), {}},
        {QStringLiteral("forum article"),
         through({}, academy + QStringList{QStringLiteral("community-topic-a-night-rules")}, QStringLiteral("forum-article-page")), {}},
        {QStringLiteral("another author"),
         through({}, academy + QStringList{QStringLiteral("community-meet-person-u-3009")}, QStringLiteral("community-author-profile-page")),
         {}},
        {QStringLiteral("own follow lists"), through({}, author, QStringLiteral("community-author-profile-edit")),
         {QStringLiteral("community-segment-1"), QStringLiteral("community-segment-2"), QStringLiteral("community-segment-3")}},
        {QStringLiteral("reading tabs"), through({}, reading, QStringLiteral("community-entry-page")),
         {QStringLiteral("reading-home-segment-1"), QStringLiteral("reading-home-segment-2")}},
        {QStringLiteral("store work"), through({}, reading + QStringList{QStringLiteral("online-store-work-s-009")}, QStringLiteral("online-work-detail-page")),
         {}},
        {QStringLiteral("migration centre"),
         through({}, migration, QStringLiteral("legacy-migration-center-page")),
         {}},
        {QStringLiteral("archive import"), through({}, migration + QStringList{QStringLiteral("legacy-center-archive")},
                                                   QStringLiteral("legacy-archive-file-page")),
         {}},
        {QStringLiteral("cloud file import"), through({}, migration + QStringList{QStringLiteral("legacy-center-cloud-file")},
                                                      QStringLiteral("legacy-cloud-file-page")),
         {}},
        {QStringLiteral("call"), through({}, calls + QStringList{QStringLiteral("青山出版社长篇现实题材征稿")}, QStringLiteral("call-detail-page")),
         {QStringLiteral("call-detail-comments")}},
    };
    walkTable(pages);
}

// ---- What a control says and does to a screen reader, beyond having a name: a row a page to
// reach, and what must hold there.

struct A11ySays {
    // One row of the last table. The check runs only after the page was reached, and an assertion
    // failing inside it ends that row and not the test, as it returns from the function alone.
    QString name;
    std::function<bool()> reach;
    std::function<void()> check;
};

// Every interface the window offers a screen reader, from the window down.
QList<QAccessibleInterface *> a11yTree(QWidget *window) {
    // Collects breadth first, with the list as a queue. Unlike a11yWalk it does not drop what is
    // hidden, because it is used to see what the tree still offers behind a sheet. The limit of
    // 20000 ends the search should interfaces lead back to one another.
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> open{QAccessible::queryAccessibleInterface(window)};
    while (!open.isEmpty() && found.size() < 20000) {
        QAccessibleInterface *face = open.takeFirst();
        if (!face || !face->isValid()) continue;
        found << face;
        for (int i = 0; i < face->childCount(); ++i) open << face->child(i);
    }
    return found;
}

// A screen reader's toggle on the chip, as it does it: through the chip's own action.
void a11yToggle(QWidget *control) {
    // The assertion returns from this helper only, so the caller goes on. There the chip does not
    // become checked, and the next assertion fails as well.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    QAccessibleActionInterface *actions = face ? face->actionInterface() : nullptr;
    ASSERT_TRUE(actions && actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        << a11yName(control).toStdString() << " has no toggle";
    actions->doAction(QAccessibleActionInterface::toggleAction());
}

// Looks past names at what controls say: that a sheet hides what it covers, that similar buttons
// can be told apart by name, and that choosing a style or a font takes effect. Rows reach their
// pages through the same paths as the walks.
TEST_F(SignedInAccessibilityWalkTest, WhatASheetCoversIsHiddenAndEachControlSaysWhatItDoes) {
    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Salt Road");
    const PlumetWork work = blockingWait(works->createWork(draft));
    blockingWait(works->addChapter(QStringLiteral("Dawn"), work.id));
    blockingWait(works->addChapter(QStringLiteral("Noon"), work.id));
    blockingWait(works->storyRepository().createRhythmGraphSeed(QString(), work.id));
    blockingWait(works->storyRepository().createWorldGraphSeed(work.id, QStringLiteral("en")));
    const QString workAt = QStringLiteral("/library/work/") + work.id;
    const QString designer = appText(QStringLiteral("i18nCoverSourceManual"));
    const QStringList toDesigner = {QStringLiteral("desktop-cover-source-picker"), designer};
    const QStringList mine = {QStringLiteral("desktop-top-user")};

    // The buttons of a kind shown, by their names.
    const auto shownNames = [this](const QString &prefix, const char *className) {
        QStringList names;
        for (QWidget *w : a11yShownByPrefix(window.get(), prefix, className)) names << a11yName(w);
        return names;
    };
    // A set drops repeats, so "More, More" shrinks from two to one and fails. An empty list would
    // pass, which is why the checks also ask how many names there are.
    const auto distinct = [](const QStringList &names) { return QSet<QString>(names.begin(), names.end()).size() == names.size(); };
    // Only the topmost layer is offered: no interface of what it covers is in the tree.
    const auto onlyTheLayer = [this](const QString &what) {
        // Goes through the whole tree and collects interactive widgets that are neither in the
        // topmost sheet nor the sheet or the window itself. Items without a widget of their own
        // are skipped, as they cannot be placed inside or outside the sheet.
        AppSheetFrame *frame = AppSheetFrame::topmostIn(window.get());
        ASSERT_TRUE(frame) << what.toStdString() << " is not a layer over the window";
        QStringList leaks;
        for (QAccessibleInterface *face : a11yTree(window.get())) {
            auto *widget = qobject_cast<QWidget *>(face->object());
            if (!widget || widget == window.get() || widget == frame || frame->isAncestorOf(widget)) continue;
            if (a11yIsInteractive(face)) leaks << face->text(QAccessible::Name);
        }
        // At most eight names are printed, since a sheet that hides nothing would list the whole
        // window.
        EXPECT_TRUE(leaks.isEmpty()) << what.toStdString() << " leaves these behind it pressable: "
                                     << leaks.mid(0, 8).join(QStringLiteral(", ")).toStdString();
    };

    const QList<A11ySays> rows = {
        {QStringLiteral("cover text effects and shapes"),
         through(workAt, toDesigner + QStringList{QStringLiteral("cover-mode-quick"), QStringLiteral("cover-quick-effects")},
                 QStringLiteral("cover-text-style-sheet")),
         [&] {
             auto *sheet = shown<CoverTextStyleSheet>();
             ASSERT_TRUE(sheet);
             for (const QList<QToolButton *> &chips : {sheet->effectChips(), sheet->shapeChips()}) {
                 // Three are needed because the second and third are toggled, and the first is
                 // left alone so that the choice does not depend on the initial state.
                 ASSERT_GE(chips.size(), 3);
                 // Two toggles in a row: the second chip alone is checked, as its style applied.
                 for (QToolButton *chip : {chips.at(1), chips.at(2)}) {
                     // The second chip is switched on and then the third. At the end the third
                     // must be the only one checked, so a chip that stays on after another was
                     // chosen is caught.
                     a11yToggle(chip);
                     ASSERT_TRUE(test::waitUntil([&] { return chip->isChecked(); }, 3000)) << a11yName(chip).toStdString();
                     test::waitUntil([] { return false; }, 100);
                 }
                 QStringList checked;
                 for (QToolButton *chip : chips) {
                     if (chip->isChecked()) checked << a11yName(chip);
                 }
                 EXPECT_EQ(checked, QStringList{a11yName(chips.at(2))});
             }
         }},
        {QStringLiteral("cover font cards"),
         through(workAt, toDesigner + QStringList{QStringLiteral("cover-mode-quick"), QStringLiteral("cover-quick-font")},
                 QStringLiteral("font-card-caladea")),
         [&] {
             QWidget *card = a11yControl(window.get(), QStringLiteral("font-card-caladea"));
             ASSERT_TRUE(card);
             QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
             EXPECT_EQ(face->role(), QAccessible::RadioButton);
             QAccessibleActionInterface *actions = face->actionInterface();
             ASSERT_TRUE(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
             actions->doAction(QAccessibleActionInterface::pressAction());
             // Chosen, the sheet closes on the cover in that font.
             EXPECT_TRUE(test::waitUntil([&] { return !a11yControl(window.get(), QStringLiteral("font-card-caladea")); }, 10000));
         }},
        {QStringLiteral("gradient swatches"),
         through(workAt, toDesigner + QStringList{QStringLiteral("cover-menu-chip-editorColorGroup")}, QStringLiteral("cover-gradient-cell-linear-01")),
         [&] {
             // Swatches differ in colour alone to the eye, so each name must be unique and must
             // describe its colours. A name such as "Gradient 1" is refused by the pattern, and
             // one swatch is compared with its exact wording.
             const QStringList names = shownNames(QStringLiteral("cover-gradient-cell-"), nullptr);
             ASSERT_FALSE(names.isEmpty());
             EXPECT_TRUE(distinct(names)) << names.join(QStringLiteral(" | ")).toStdString();
             EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("^Gradient \\d"))).isEmpty()) << names.join(QStringLiteral(" | ")).toStdString();
             EXPECT_EQ(a11yName(a11yControl(window.get(), QStringLiteral("cover-gradient-cell-linear-01"))), QStringLiteral("Light pink to pink"));
         }},
        {QStringLiteral("photo sheet"),
         through(workAt, toDesigner + QStringList{QStringLiteral("cover-menu-chip-coverPropertyPicture")}, QStringLiteral("imagePickerSource-preset")),
         [&] {
             // The search row shows for the photo services.
             const auto named = [this](const char *name) {
                 // Searched without regard to visibility, because the search row is shown only for
                 // some sources while its names must be right in any case. A missing widget gives
                 // an empty name, which fails the comparison.
                 QWidget *w = window->findChild<QWidget *>(QLatin1String(name));
                 return w ? a11yName(w) : QString();
             };
             EXPECT_EQ(named("imagePickerSearchField"), QStringLiteral("Search images"));
             EXPECT_EQ(named("imagePickerSearchButton"), QStringLiteral("Search"));
             for (QWidget *tab : a11yShownByPrefix(window.get(), QStringLiteral("imagePickerSource-"), nullptr)) {
                 // A source that is disabled is excused, as it takes no focus while it is off.
                 EXPECT_TRUE(!tab->isEnabled() || (tab->focusPolicy() & Qt::TabFocus)) << tab->objectName().toStdString() << " is out of the keyboard's reach";
             }
         }},
        {QStringLiteral("my page"), through({}, mine, QStringLiteral("mine-account-card")),
         [&] {
             EXPECT_EQ(a11yName(a11yControl(window.get(), QStringLiteral("mine-account-number-copy"))), QStringLiteral("Copy account ID"));
             QWidget *messages = a11yControl(window.get(), QStringLiteral("mine-messages-entry"));
             ASSERT_TRUE(messages);
             // The word is demanded only when the entry carries a badge, so the check follows what
             // the eye sees and does not depend on the number of seeded messages.
             if (LibraryMinePage::trailingMarkOf(qobject_cast<QPushButton *>(messages)).startsWith(QLatin1String("badge:"))) {
                 EXPECT_TRUE(a11yName(messages).contains(QStringLiteral("unread"))) << a11yName(messages).toStdString();
             }
             // The level card is next to the account card for Tab, as it is on screen.
             ASSERT_TRUE(test::waitUntil([&] { return a11yControl(window.get(), QStringLiteral("mine-growth-entry")) != nullptr; }, 10000));
             QWidget *card = a11yControl(window.get(), QStringLiteral("mine-account-card"));
             card->setFocus(Qt::TabFocusReason);
             QStringList order;
             for (int i = 0; i < 3; ++i) {
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                 order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
             }
             // The level card must come within three Tabs of the account card, and before the
             // submissions entry. With the stops "copy, growth, submissions" its index is 1, and
             // the part before it holds just "copy".
             const qsizetype growth = order.indexOf(QStringLiteral("mine-growth-entry"));
             EXPECT_GE(growth, 0) << order.join(QStringLiteral(", ")).toStdString();
             EXPECT_FALSE(order.mid(0, growth).contains(QStringLiteral("mine-submissions-entry"))) << order.join(QStringLiteral(", ")).toStdString();
             onlyTheLayer(QStringLiteral("My"));
         }},
        {QStringLiteral("settings"), through({}, {QStringLiteral("desktop-top-settings")}, QStringLiteral("settings-appearance-tile")),
         [&] { onlyTheLayer(QStringLiteral("Settings")); }},
        {QStringLiteral("statistics"), through(QStringLiteral("/home"), {QStringLiteral("library-home-stat-writing")}, QStringLiteral("stats-page")),
         [&] {
             const QStringList names = shownNames(QStringLiteral("stats-"), "QToolButton").filter(QStringLiteral("month"));
             // The month buttons are told from the other buttons of the page by the word in their
             // names. Six are expected, each with a name of its own.
             EXPECT_EQ(names.size(), 6) << names.join(QStringLiteral(" | ")).toStdString();
             EXPECT_TRUE(distinct(names)) << names.join(QStringLiteral(" | ")).toStdString();
         }},
        {QStringLiteral("work plot"), through(workAt, {QStringLiteral("library-work-section-plot")}, QStringLiteral("work-outline-more")),
         [&] {
             const QStringList more = shownNames(QStringLiteral("work-"), "QPushButton").filter(QStringLiteral("More"));
             EXPECT_GE(more.size(), 2);
             EXPECT_TRUE(distinct(more)) << more.join(QStringLiteral(" | ")).toStdString();
         }},
        {QStringLiteral("chapter rows"), through(workAt, {}, QStringLiteral("desktop-work-menu")),
         [&] {
             // The rows' menu buttons show on the row the pointer or the keyboard is on.
             QStringList rows;
             // The buttons are hidden until their row has the pointer or the focus, so visibility
             // is asked of the row. One button for each of the two chapters is expected, with
             // names that tell the rows apart.
             for (QWidget *more : window->findChildren<QWidget *>(QStringLiteral("desktop-tree-row-more"))) {
                 if (more->parentWidget() && more->parentWidget()->isVisible()) rows << a11yName(more);
             }
             EXPECT_EQ(rows.size(), 2);
             EXPECT_TRUE(distinct(rows)) << rows.join(QStringLiteral(" | ")).toStdString();
         }},
    };
    for (const A11ySays &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        if (!row.reach()) {
            ADD_FAILURE() << "could not reach " << row.name.toStdString();
            continue;
        }
        test::waitUntil([] { return false; }, 200);
        // Saves a picture of the window under the row's name with its spaces turned into hyphens,
        // so "my page" ends in "my-page". It is taken before the check, which may press controls
        // and close the sheet.
        e2e::windowPicture(*window, QStringLiteral("h169d-") + QString(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        row.check();
    }
}

} // namespace
