/*
 * Checks the desktop home shelf in two layers. Plain value tests feed tables of input to the rules
 * for merging recent works, following the selection, labelling update times and throttling the
 * wheel. Fixture tests then drive a real home page inside a workspace window backed by a database:
 * works are written through the repository, the shelf reloads asynchronously, and a test waits for
 * the expected ids before it looks at slides, labels or tabs. Waiting on the list comes first
 * because slides and selection are derived from it. Language and theme are process-wide, so the
 * tests that switch them set them back at the end.
 */
#include "app/app_appearance.h"
#include "app/app_theme_tokens.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "desktop_workspace_test_support.h"
#include "features/story/data/story_workspace_repository.h"
#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "manual_clock.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The title repeats the id, and the update time defaults to 0, so a row of a table needs to name
// just the property it is about.
PlumetWork shelfWork(const char *id, qint64 updatedAt = 0, bool sample = false, bool archived = false) {
    PlumetWork work;
    work.id = QString::fromLatin1(id);
    work.title = work.id;
    work.updatedAt = updatedAt;
    work.isModelEssay = sample;
    work.isArchived = archived;
    return work;
}

// Keeps "no list at all" apart from "an empty list": nullopt becomes the single marker
// "<nothing>", while an empty shelf becomes an empty list. The merger rows and listed() both
// depend on that difference.
QStringList shelfIds(const std::optional<QList<PlumetWork>> &works) {
    if (!works) return {QStringLiteral("<nothing>")};
    QStringList out;
    for (const PlumetWork &work : *works) out << work.id;
    return out;
}

// Active works and samples come from separate sources in either order. Nothing is emitted until
// both answers that matter are known: own works settle it alone, but an empty active list still
// has to wait for the samples. That way a sample is not shown before it is clear that the user has
// no works.
TEST(DesktopBookshelfRulesTest, RecentHoldsOwnWorksElseOneSampleWhateverTheArrivalOrder) {
    // Two of the four entries must be filtered out, the sample by its flag and "old" because it is
    // archived, which leaves a and b.
    const QList<PlumetWork> own = {shelfWork("a"), shelfWork("sample", 0, true), shelfWork("old", 0, false, true), shelfWork("b")};
    const QList<PlumetWork> none;
    const QList<PlumetWork> samples = {shelfWork("s1", 0, true), shelfWork("s2", 0, true)};
    const struct {
        const char *name;
        QList<std::pair<char, QList<PlumetWork>>> arrivals; // 'a' active, 's' samples
        // One entry for each arrival, in order. "<nothing>" means the merger returned nullopt, so
        // the shelf keeps what it had; {} means it emitted an empty shelf, as in the "neither" row
        // once both sources have answered with nothing.
        QList<QStringList> emitted;
    } rows[] = {
        {"samples before any active list", {{'s', samples}}, {{"<nothing>"}}},
        {"own works first, samples change nothing", {{'a', own}, {'s', samples}}, {{"a", "b"}, {"<nothing>"}}},
        {"only own works", {{'s', samples}, {'a', {shelfWork("c"), shelfWork("d")}}}, {{"<nothing>"}, {"c", "d"}}},
        {"samples then no own works", {{'s', samples}, {'a', none}}, {{"<nothing>"}, {"s1"}}},
        {"no own works, samples later", {{'a', none}, {'s', samples}}, {{"<nothing>"}, {"s1"}}},
        {"neither", {{'a', none}, {'s', none}}, {{"<nothing>"}, {}}},
        {"a first own work arrives", {{'a', none}, {'s', samples}, {'a', {shelfWork("n")}}}, {{"<nothing>"}, {"s1"}, {"n"}}},
    };
    for (const auto &row : rows) {
        // The merger remembers earlier arrivals, so each row needs a fresh one.
        DesktopRecentWorksMerger merger;
        QList<QStringList> emitted;
        for (const auto &[source, list] : row.arrivals) {
            emitted << shelfIds(source == 'a' ? merger.onActive(list) : merger.onSamples(list));
        }
        EXPECT_EQ(emitted, row.emitted) << row.name;
    }
}

// The work id wins over the index. If the id is gone, the old index is kept and clamped to the
// slides that remain, counting the create slide when there is one. With c trashed from index 2, a
// and b plus create still have an index 2, which is the create slide without an id; without create
// the last index is 1, so b is selected.
TEST(DesktopBookshelfRulesTest, TheSelectionFollowsItsWorkElseKeepsItsIndexClamped) {
    const QList<PlumetWork> abc = {shelfWork("a"), shelfWork("b"), shelfWork("c")};
    const struct {
        const char *name;
        QList<PlumetWork> next;
        // Whether a create slide follows the works. It takes the index after the last work, so
        // with a, b and c it sits at 3 and carries no work id.
        bool create;
        DesktopCarouselSelection current;
        DesktopCarouselSelection expected;
    } rows[] = {
        {"edited work moved to the front", {shelfWork("b"), shelfWork("a"), shelfWork("c")}, true, {1, "b"}, {0, "b"}},
        {"selected work trashed", {shelfWork("a"), shelfWork("c")}, true, {1, "b"}, {1, "c"}},
        {"last work trashed lands on create", {shelfWork("a"), shelfWork("b")}, true, {2, "c"}, {2, std::nullopt}},
        {"last work trashed without create", {shelfWork("a"), shelfWork("b")}, false, {2, "c"}, {1, "b"}},
        {"create slide stays selected", abc, true, {3, std::nullopt}, {3, std::nullopt}},
        {"nothing left", {}, false, {2, "c"}, {0, std::nullopt}},
        {"first list", abc, true, {0, std::nullopt}, {0, "a"}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(desktopFollowSelection(row.next, row.create, row.current), row.expected) << row.name;
    }
    // Input times 1, 3, 2 must come out as 3, 2, 1.
    EXPECT_EQ(shelfIds(desktopNewestFirst({shelfWork("old", 1), shelfWork("new", 3), shelfWork("mid", 2)})),
              QStringList({"new", "mid", "old"}));
}

// The zone of `now` decides which calendar day a timestamp falls on. The year is written just when
// it differs from the current one, today shows the time instead of the date, and a timestamp of 0
// gives an empty label.
TEST(DesktopBookshelfRulesTest, UpdatedLabelsReadTheDayInTheGivenZone) {
    const QTimeZone zone("Asia/Shanghai");
    const QDateTime now(QDate(2026, 5, 20), QTime(10, 0), zone);
    const qint64 morning = QDateTime(QDate(2026, 5, 20), QTime(8, 5), zone).toMSecsSinceEpoch();
    const qint64 lastYear = QDateTime(QDate(2025, 3, 7), QTime(23, 30), zone).toMSecsSinceEpoch();
    // Ten past midnight in Shanghai is 16:10 on March 6 in UTC, so a label computed in UTC would
    // read 3/6 and fail this row.
    const qint64 thisYear = QDateTime(QDate(2026, 3, 7), QTime(0, 10), zone).toMSecsSinceEpoch();
    const struct {
        qint64 at;
        bool english;
        const char *label;
    } rows[] = {
        {morning, true, "Updated today, 08:05"},
        {morning, false, "今天更新 · 08:05"},
        {lastYear, true, "Updated 3/7/2025"},
        {thisYear, true, "Updated 3/7"},
        {lastYear, false, "2025年3月7日更新"},
        {thisYear, false, "3月7日更新"},
        {0, true, ""},
        {0, false, ""},
    };
    for (const auto &row : rows) {
        // Holds the row's language for as long as the label is built; the scope ends with the
        // iteration.
        const LocaleScope locale{row.english ? QStringLiteral("en") : QStringLiteral("zh")};
        EXPECT_EQ(desktopUpdatedLabel(row.at, now), QString::fromUtf8(row.label));
    }
}

// scrollValue picks one axis and flips its sign; step turns that value into a page move of +1 or
// -1, or nullopt when it is too small or too soon after the last move.
TEST(DesktopBookshelfRulesTest, WheelInputMovesOnePagePer280Milliseconds) {
    // Qt's deltas are positive for up and left; the carousel's for down and right.
    EXPECT_EQ(DesktopWheelThrottle::scrollValue(QPoint(-30, 6), QPoint()), 30) << "mostly horizontal swipe";
    EXPECT_EQ(DesktopWheelThrottle::scrollValue(QPoint(6, 6), QPoint()), -6) << "a tie takes the vertical axis";
    // Qt reports wheel angles in eighths of a degree, so -120 is 15 degrees, and the flipped sign
    // makes it forward.
    EXPECT_EQ(DesktopWheelThrottle::scrollValue(QPoint(), QPoint(0, -120)), 15) << "a notch down is 15 degrees on";

    DesktopWheelThrottle throttle;
    // A refused small value does not start the interval: the loop below still gets a step at time
    // 0 from the same throttle.
    EXPECT_EQ(throttle.step(4, 0), std::nullopt) << "below the threshold";
    QList<int> steps;
    // Events come every 40 ms, and 280 is a multiple of 40, so the steps at 280 and 560 show that
    // the interval ends exactly at 280 ms rather than after it.
    for (qint64 at = 0; at <= 600; at += 40) {
        if (const auto step = throttle.step(12, at)) steps << int(at);
    }
    EXPECT_EQ(steps, QList<int>({0, 280, 560}));
    // 840 is 280 ms after the step at 560, so time allows the move. The value 5 is large enough
    // where 4 was not, and its sign gives the direction back.
    EXPECT_EQ(throttle.step(-5, 840), -1);
}

// ---------------------------------------------------------------- the home on a real database

class DesktopBookshelfHomeTest : public ::testing::Test {
protected:
    // Looked up afresh on each call instead of being cached; the cast gives null if the shell's
    // home page is of another type.
    DesktopBookshelfHome *home() const { return qobject_cast<DesktopBookshelfHome *>(f.shell()->homePage()); }

    // Polls until the shelf shows exactly these ids in this order. Because an unloaded shelf reads
    // as "<nothing>", listed({}) waits for a loaded empty list and is not satisfied while loading.
    bool listed(const QStringList &expected) {
        return waitUntil([&] { return shelfIds(home()->works()) == expected; }, 5000);
    }

    // Runs an action to its end; the confirmation, when one shows, is answered by `answer`.
    void act(const PlumetWork &target, const QString &action, const std::function<void(AppSheetFrame *)> &answer = {}) {
        bool finished = false;
        // Connected before the action starts, so that a finish signal sent at once is not missed.
        const auto connection = QObject::connect(home(), &DesktopBookshelfHome::workActionFinished, [&] { finished = true; });
        detachTask(home()->_performWorkAction(target, action));
        if (answer) {
            // A failed ASSERT here returns from act alone, and the calling test goes on. The sheet
            // opens asynchronously, so it has to be awaited before it can be answered.
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&f.window) != nullptr; }, 5000));
            answer(AppSheetFrame::topmostIn(&f.window));
        }
        EXPECT_TRUE(waitUntil([&] { return finished; }, 8000)) << action.toStdString();
        // Ended here because the lambda writes to a local variable of this call.
        QObject::disconnect(connection);
    }

    // Sends the key straight to the carousel and returns after it is handled, so no window focus
    // is needed and the selection can be checked on the next line.
    void press(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(home()->carousel(), &event);
    }

    DesktopWorkspaceFixture f;
};

TEST_F(DesktopBookshelfHomeTest, AnEmptyShelfOffersTheCreateSlideAndSectionsStartAtTheirFirstSlide) {
    ASSERT_TRUE(home());
    ASSERT_TRUE(listed({}));
    // With no works, the one slide is the create slide.
    ASSERT_EQ(home()->count(), 1);
    EXPECT_EQ(home()->slideCard(0)->objectName(), QStringLiteral("desktop-create-work-book"));
    EXPECT_EQ(home()->slideCard(0)->accessibleName(), QStringLiteral("New work"));

    home()->_changeSection(DesktopHomeSection::trash);
    // Read right after the section change, before events run, so the loading text must be set
    // synchronously.
    EXPECT_EQ(home()->emptyLabel()->text(), QStringLiteral("Loading…"));
    ASSERT_TRUE(listed({}));
    EXPECT_TRUE(home()->emptyLabel()->isVisibleTo(home()));
    EXPECT_EQ(home()->emptyLabel()->text(), QStringLiteral("No works in this section"));
    EXPECT_EQ(home()->count(), 0) << "no create slide in the trash";
    for (const DesktopHomeSection section : desktopHomeSections()) {
        EXPECT_FALSE(home()->sectionButton(section)->accessibleName().isEmpty());
    }
}

// The statistics strip is labelled again when the language changes while the home shows.
TEST_F(DesktopBookshelfHomeTest, TheStatisticsCardsFollowALanguageChange) {
    // Fetches the card from the strip on each use, so the checks hold even if a language change
    // replaces the card objects.
    const auto card = [&](int i) { return home()->statsStrip()->cards().at(i); };
    ASSERT_EQ(home()->statsStrip()->cards().size(), 3);
    EXPECT_EQ(card(1)->objectName(), QStringLiteral("library-home-stat-checkin"));
    EXPECT_EQ(card(1)->labelText()->text(), QStringLiteral("Check-in streak"));
    AppLanguage::setOverride(QLocale(QStringLiteral("zh")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(card(i)->labelText()->text(), appText(
                                                    QStringList{QStringLiteral("libraryHomeStatWriting"),
                                                                QStringLiteral("libraryHomeStatCheckin"),
                                                                QStringLiteral("libraryHomeStatReading")}.at(i)));
        EXPECT_TRUE(card(i)->accessibleName().startsWith(card(i)->labelText()->text()));
        // Guards the comparison above, which would also hold if both the card and appText had
        // stayed in English. It bites on the third card, whose English label is "Reading".
        EXPECT_FALSE(card(i)->labelText()->text().contains(QLatin1String("Reading")));
    }
    // Tests the switch back and also leaves English in place for the tests that compare English
    // text.
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    EXPECT_EQ(card(2)->labelText()->text(), QStringLiteral("Reading"));
}

TEST_F(DesktopBookshelfHomeTest, SlidesAreNamedForWhatATapDoesAndTheSelectionFollowsItsWork) {
    const PlumetWork older = f.makeWork(QStringLiteral("Older"));
    // Puts some milliseconds between the two update times, so that newest-first has a definite
    // order.
    QTest::qWait(5);
    const PlumetWork newer = f.makeWork(QStringLiteral("Newer"));
    ASSERT_TRUE(listed({newer.id, older.id}));
    // Older was listed first and stays selected when Newer comes in front of it.
    EXPECT_EQ(home()->selection(), (DesktopCarouselSelection{1, older.id}));
    EXPECT_EQ(home()->slideCard(0)->accessibleName(), QStringLiteral("Select Newer"));
    EXPECT_EQ(home()->slideCard(1)->accessibleName(), QStringLiteral("Open Older"));
    EXPECT_EQ(home()->positionLabel()->text(), QStringLiteral("2 / 2"));

    // Clicking a slide that is not selected selects it and opens nothing; that is why its name
    // starts with "Select" until then and with "Open" afterwards.
    home()->slideCard(0)->click();
    ASSERT_EQ(home()->selection(), (DesktopCarouselSelection{0, newer.id}));
    EXPECT_EQ(home()->slideCard(0)->accessibleName(), QStringLiteral("Open Newer"));

    // Older is changed elsewhere and moves to the front; the selection stays on Newer.
    QTest::qWait(5);
    blockingWait(f.repository()->unarchiveWork(older.id)); // a status write stamps the update time
    ASSERT_TRUE(listed({older.id, newer.id}));
    EXPECT_EQ(home()->selection(), (DesktopCarouselSelection{1, newer.id}));
    // The selection changes at once, but the page position gets there by animation and has to be
    // awaited.
    EXPECT_TRUE(waitUntil([&] { return home()->pagePosition() == 1; }, 5000));
}

// The selected slide's meta and updated lines read clearly on what the window shows behind
// them, in the light and the night theme, and follow a theme switch of the open home.
TEST_F(DesktopBookshelfHomeTest, TheSlideTextsReadClearlyInBothThemes) {
    const PlumetWork work = f.makeWork(QStringLiteral("Tide"));
    ASSERT_TRUE(listed({work.id}));
    // Several labels may carry the same object name, so the first visible one is taken. The return
    // type is spelled out because the two return statements have different types.
    const auto shown = [&](const QString &name) -> QLabel * {
        for (QLabel *label : home()->findChildren<QLabel *>(name + work.id)) {
            if (label->isVisible()) return label;
        }
        return nullptr;
    };
    // Night comes first, so that the second round is a real switch to the default theme with the
    // home already open.
    for (const QString &preset : {QStringLiteral("night_voyage"), QStringLiteral("default")}) {
        SCOPED_TRACE(preset.toStdString());
        // The name "default" is replaced by the preset id of the default state. The background is
        // turned off so that no picture lies behind the text being measured.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        for (const QString &name : {QStringLiteral("desktop-work-meta-"), QStringLiteral("desktop-work-updated-")}) {
            QLabel *label = nullptr;
            // The condition assigns label as it polls, so the label found is ready for use below.
            ASSERT_TRUE(waitUntil([&] { return (label = shown(name)) != nullptr; }, 5000)) << name.toStdString();
            // Makes sure the style has been applied to the label before its palette is read.
            label->ensurePolished();
            EXPECT_FALSE(label->text().isEmpty());
            // Against what the window really shows behind the line.
            const QImage picture = f.window.grab().toImage();
            // The grab covers the whole window, so the label's corner is mapped to window
            // coordinates before its pixel is read.
            const QColor background = picture.pixelColor(label->mapTo(&f.window, QPoint(1, 1)));
            const QColor ink = label->palette().color(QPalette::WindowText);
            // The scheme's secondary ink gives 4.1:1 on the light paper and 7.4:1 at night; the
            // stock palette's mid tone it replaced gave 1.2:1 and 1.5:1.
            EXPECT_GE(AppThemeContrast::ratio(ink, background), 4.0) << name.toStdString();
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// A long shelf builds the slides near the shown page only; a far page gets its slide when the
// carousel comes near it, and that slide opens its own work.
TEST_F(DesktopBookshelfHomeTest, ALongShelfBuildsOnlyTheSlidesNearTheShownPage) {
    for (int i = 0; i < 24; ++i) f.makeWork(QStringLiteral("Shelf %1").arg(i));
    ASSERT_TRUE(waitUntil([&] { return home()->works() && home()->works()->size() == 24 && !home()->isAnimating(); }, 8000));
    QTest::qWait(20);
    const int shown = home()->selection().index;
    int built = 0;
    int far = -1;
    for (int i = 0; i < home()->slides().size(); ++i) {
        built += home()->slides().at(i) ? 1 : 0;
        // Takes the first work more than 6 pages away; i < 24 leaves out the create slide at index
        // 24. If the shown index is above 6, far is 0, otherwise it is shown + 7 and at most 13.
        // So far + 1 is a work too, which the check of the neighbour below relies on.
        if (far < 0 && std::abs(i - shown) > 6 && i < 24) far = i;
    }
    // 24 works and the create slide. The list has an entry for every page, and pages not yet built
    // hold null.
    EXPECT_EQ(home()->slides().size(), 25);
    EXPECT_LE(built, 10);
    ASSERT_GE(far, 0);
    EXPECT_FALSE(home()->slideCard(far)) << "a far page has no slide yet";

    home()->_goToPage(far);
    ASSERT_TRUE(waitUntil([&] { return !home()->isAnimating(); }, 5000));
    ASSERT_TRUE(home()->slideCard(far));
    EXPECT_TRUE(home()->slideCard(far)->isVisibleTo(home()));
    const PlumetWork target = home()->works()->at(far);
    EXPECT_EQ(home()->slideCard(far)->accessibleName(), QStringLiteral("Open ") + target.title);
    EXPECT_EQ(home()->slideCard(far + 1)->accessibleName(), QStringLiteral("Select ") + home()->works()->at(far + 1).title);
    // The old slide can still be reached through slideCard, so it is hidden and not destroyed.
    EXPECT_FALSE(home()->slideCard(shown)->isVisibleTo(home())) << "the page left behind is hidden";

    home()->slideCard(far)->click();
    EXPECT_TRUE(waitUntil([&] { return f.shell()->tabs()->hasWork(target.id); }, 8000));
}

// The archive has no create slide, so one archived work makes one slide. No input may then move
// the selection or start an animation, and the position label is hidden. Back in the recent
// section the archived work is gone and the lone create slide behaves the same way.
TEST_F(DesktopBookshelfHomeTest, ArrowsWheelAndEndStopAtTheEdgesAndDoNothingWithOneSlide) {
    const PlumetWork only = f.makeWork(QStringLiteral("Only"));
    blockingWait(f.repository()->archiveWork(only.id));
    home()->_changeSection(DesktopHomeSection::archive);
    ASSERT_TRUE(listed({only.id}));
    press(Qt::Key_Right);
    press(Qt::Key_End);
    home()->_handleScroll(QPoint(0, 40), QPoint());
    EXPECT_EQ(home()->selection(), (DesktopCarouselSelection{0, only.id}));
    EXPECT_FALSE(home()->isAnimating());
    EXPECT_FALSE(home()->positionLabel()->isVisibleTo(home()));

    home()->_changeSection(DesktopHomeSection::recent);
    ASSERT_TRUE(listed({}));
    ASSERT_EQ(home()->count(), 1);
    press(Qt::Key_Right);
    EXPECT_EQ(home()->selection().index, 0);
}

// Uses a separate home with a manual clock, so the wheel interval depends on advance() and not on
// how fast the test runs.
TEST_F(DesktopBookshelfHomeTest, ABurstOfWheelEventsMovesOneCoverPerInterval) {
    auto clock = std::make_shared<ManualClock>();
    DesktopBookshelfHomeInputs inputs;
    inputs.repository = f.repository();
    inputs.clock = clock;
    inputs.reducedMotion = true;
    f.makeWork(QStringLiteral("A"));
    f.makeWork(QStringLiteral("B"));
    f.makeWork(QStringLiteral("C"));
    DesktopBookshelfHome own(inputs);
    // This home is not placed in a window, so it gets a size here; the wheel events are aimed at
    // the middle of the carousel.
    own.resize(1000, 700);
    ASSERT_TRUE(waitUntil([&] { return own.works() && own.works()->size() == 3; }, 5000));
    QWidget *carousel = own.carousel();
    const auto wheel = [&](QPoint pixels, QPoint angle) {
        const QPointF at(carousel->width() / 2.0, carousel->height() / 2.0);
        QWheelEvent event(at, carousel->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(carousel, &event);
    };
    // The step at 0 moves to index 1. Events from 50 to 250 fall inside the 280 ms interval, the
    // one at 300 moves to index 2, and the one at 350 is refused again.
    for (int i = 0; i < 8; ++i) { // every 50 ms from 0 to 350
        wheel(QPoint(), QPoint(0, -240)); // the wheel turned down by 30 degrees
        clock->advance(50);
    }
    EXPECT_EQ(own.selection().index, 2) << "steps at 0 and 300 ms";
    EXPECT_EQ(own.pagePosition(), 2) << "reduced motion jumps";
    // The clock stands at 400 after the loop; 700 is well past 580, when the interval begun at 300
    // ends.
    clock->advance(300);
    wheel(QPoint(40, 3), QPoint());
    EXPECT_EQ(own.selection().index, 1) << "a mostly horizontal swipe to the left goes back";
    clock->advance(300);
    wheel(QPoint(), QPoint(0, 120));
    EXPECT_EQ(own.selection().index, 0) << "the wheel turned up goes back";
    clock->advance(300);
    // This swipe points forward and the interval is over, so the small value 4 is what keeps the
    // selection at 0.
    wheel(QPoint(-4, 0), QPoint());
    EXPECT_EQ(own.selection().index, 0);
}

TEST_F(DesktopBookshelfHomeTest, DeletingForeverAsksAndCancelOrDismissChangeNothing) {
    const PlumetWork doomed = f.makeWork(QStringLiteral("Doomed"));
    // deleteWork moves the work to the trash and keeps its record; "deleteForever" is what removes
    // it from there.
    blockingWait(f.repository()->deleteWork(doomed.id));
    home()->_changeSection(DesktopHomeSection::trash);
    ASSERT_TRUE(listed({doomed.id}));
    act(doomed, QStringLiteral("deleteForever"), [](AppSheetFrame *sheet) {
        sheet->findChild<QPushButton *>(QStringLiteral("library-confirm-cancel"))->click();
    });
    // Dismissing the sheet must end the action just as the cancel button does, with
    // workActionFinished sent in both cases, or act would time out.
    act(doomed, QStringLiteral("deleteForever"), [](AppSheetFrame *sheet) { sheet->reject(); });
    // Gives an unwanted delete time to reach the list before the test checks that nothing changed.
    QTest::qWait(50);
    EXPECT_EQ(shelfIds(home()->works()), QStringList({doomed.id}));
    EXPECT_TRUE(blockingWait(f.repository()->getWork(doomed.id)).has_value());

    act(doomed, QStringLiteral("deleteForever"), [](AppSheetFrame *sheet) {
        sheet->findChild<QPushButton *>(QStringLiteral("library-confirm-delete"))->click();
    });
    EXPECT_TRUE(listed({}));
    EXPECT_TRUE(f.message().isEmpty());
}

TEST_F(DesktopBookshelfHomeTest, AFailedActionSaysSoAndLeavesTheWork) {
    const PlumetWork kept = f.makeWork(QStringLiteral("Kept"));
    ASSERT_TRUE(listed({kept.id}));
    const auto database = f.runtime->services().get<AppDatabase>();
    // Makes SQLite abort any update of story_works while reads go on working, so the action fails
    // in the database and the work can still be fetched afterwards.
    blockingWait(database->execute(QStringLiteral("CREATE TRIGGER refuse_status BEFORE UPDATE ON story_works "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    act(kept, QStringLiteral("archive"));
    EXPECT_EQ(f.message(), QStringLiteral("Action failed. Please retry."));
    EXPECT_FALSE(blockingWait(f.repository()->getWork(kept.id))->isArchived);
}

TEST_F(DesktopBookshelfHomeTest, AWorkOpenInATabIsClosedBeforeItLeavesTheShelfOrTheActionIsRefused) {
    const PlumetWork open = f.makeWork(QStringLiteral("Open"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    ASSERT_TRUE(listed({open.id}));
    // Opens the work in a tab first, because removing it from the shelf then has to go through
    // closing that tab.
    detachTask(f.shell()->_openWork(open));
    ASSERT_TRUE(waitUntil([&] { return f.tabIds() == QStringList({open.id}); }, 5000));

    // Its editor cannot be saved: the tab stays and so does the work.
    {
        // Unsaved changes and a save that fails force the recovery dialog. The block limits this
        // editor to the first attempt, so the second one can close the tab.
        ScriptedEditor editor(*f.registry(), open.id, OpenEditorSaveStatus::dirty, ScriptedEditor::Save::fails);
        bool finished = false;
        QObject::connect(home(), &DesktopBookshelfHome::workActionFinished, [&] { finished = true; });
        detachTask(home()->_performWorkAction(open, QStringLiteral("trash")));
        // Serves as the polling condition and also answers the dialog: on each poll it clicks
        // "stay" if the dialog is visible, then reports whether the action has finished. act()
        // cannot be used because it waits for an AppSheetFrame, and this dialog is looked up by
        // name.
        const auto stay = [&] {
            auto *dialog = f.window.findChild<QWidget *>(QStringLiteral("desktop-save-recovery-dialog"));
            auto *button = dialog && dialog->isVisible()
                               ? dialog->findChild<QPushButton *>(QStringLiteral("desktop-save-recovery-stay"))
                               : nullptr;
            if (button) button->click();
            return finished;
        };
        ASSERT_TRUE(waitUntil(stay, 8000));
        EXPECT_EQ(f.tabIds(), QStringList({open.id}));
        EXPECT_EQ(f.message(), QStringLiteral("Action failed. Please retry."));
        EXPECT_TRUE(blockingWait(f.repository()->getWork(open.id))->trashedAt == std::nullopt);
    }
    // Clears the failure text so that the empty message at the end speaks for the second attempt.
    f.clearMessage();
    act(open, QStringLiteral("trash"));
    EXPECT_TRUE(f.tabIds().isEmpty());
    EXPECT_TRUE(listed({}));
    EXPECT_TRUE(f.message().isEmpty());
}

TEST_F(DesktopBookshelfHomeTest, TheSelectedCoverInTheArchiveOpensTheWorkReadOnlyAndItsButtonRestores) {
    const PlumetWork shelved = f.makeWork(QStringLiteral("Shelved"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    blockingWait(f.repository()->archiveWork(shelved.id));
    home()->_changeSection(DesktopHomeSection::archive);
    ASSERT_TRUE(listed({shelved.id}));
    // The only slide is already selected, so this click opens the work. For an archived work that
    // leads to the work's own location and not to a chapter.
    home()->slideCard(0)->click();
    ASSERT_TRUE(f.waitForLocation(workLocation(shelved.id))) << f.location().toStdString();
    EXPECT_NE(f.location(), chapterLocation(shelved.id, f.chapterId(shelved.id, 0))) << "never the editor";

    // Opening the work left the home page, so the test goes back before it uses the restore
    // button.
    detachTask(f.shell()->_navigateAway(QStringLiteral("/home")));
    ASSERT_TRUE(f.waitForLocation(QStringLiteral("/home")));
    auto *restore = home()->findChild<QPushButton *>(QStringLiteral("desktop-work-button-") + shelved.id);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->text(), QStringLiteral("Restore from archive"));
    // Restoring must both empty the archive section and clear the archived flag in the database.
    restore->click();
    EXPECT_TRUE(listed({}));
    EXPECT_FALSE(blockingWait(f.repository()->getWork(shelved.id))->isArchived);
}

} // namespace
