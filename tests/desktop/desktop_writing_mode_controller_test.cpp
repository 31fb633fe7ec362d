/*
 * Drives DesktopWritingModeControllerImpl without a shell, on a manual clock, so that each timer
 * fires at an exact millisecond. A table of timed steps pins down when typing turns into automatic
 * immersion, and two smaller tests cover the idle timer and the immersion transitions with their
 * notifications. The stored modes run against a real preferences file, with the load held open so
 * that a setter or dispose() can come before it finishes. The last test covers the chapter tools,
 * which answer only while their owner has them registered.
 */
#include "app/desktop/desktop_writing_mode_controller_impl.h"
#include "app/platform/app_preferences.h"
#include "manual_clock.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// One hour in milliseconds, far beyond the session's limits of a few seconds, so a rule that read
// the wall clock would give a different result.
constexpr qint64 writingModesHourMs = 3'600'000;

// One input at atMs, counted from the start of its case. What value means depends on kind: the
// number of characters for type, zero or non-zero for focus, selection and autoImmersive, and
// milliseconds for shiftWall. For selection, 0 means that text is selected and non-zero that there
// is only a caret. The peripheral and manualImmersion steps ignore it.
struct TypingStep {
    enum Kind { type, focus, selection, peripheral, autoImmersive, manualImmersion, shiftWall };
    qint64 atMs;
    Kind kind;
    qint64 value = 1;
};

// A script with its expected outcome. An empty immersedAtMs means that immersion never began. The
// run ends at runUntilMs, which must not lie before the last step, because the clock is advanced
// by the difference.
struct TypingCase {
    const char *name;
    QList<TypingStep> steps;
    std::optional<qint64> immersedAtMs; // when immersion began
    bool immersiveAtEnd;
    qint64 runUntilMs = 20'000;
};

// A focused editor with a caret feeds reports at the given moments; the result is whether and
// when immersion began, and whether it is on at the end.
TEST(DesktopWritingModeControllerTest, TypingRule) {
    using S = TypingStep;
    // Immersion is due 6000 ms after the first report of a session that has at least five
    // characters. Here the fifth comes at 4000, so immersion begins at 6000, before the idle limit
    // of 3100 ms after the last report (7100) is reached.
    const auto fiveOnePerSecond = QList<S>{{0, S::type}, {1000, S::type}, {2000, S::type}, {3000, S::type}, {4000, S::type}};
    // The expected times are the session's start plus 6000: a session begun at 7000 gives 13000,
    // one at 5050 gives 11050, one at 9000 gives 15000. Four characters are too few at 6000, so
    // that session lapses. A report of 25 characters is not counted, which leaves two. The gap
    // from 2000 to 5050 is 3050 ms, over the limit but short of the idle timer's 3100, so the new
    // report itself has to start the fresh session.
    const QList<TypingCase> cases = {
        {"five characters one per second", fiveOnePerSecond, 6000, true},
        {"four characters, then a fresh session",
         {{0, S::type}, {1000, S::type}, {2000, S::type}, {3000, S::type},
          {7000, S::type}, {8000, S::type}, {9000, S::type}, {10000, S::type}, {11000, S::type}},
         13000, true},
        {"a 24-character report counts", {{0, S::type, 24}, {2000, S::type}, {4000, S::type}}, 6000, true},
        {"a 25-character report is pasting", {{0, S::type, 25}, {2000, S::type}, {4000, S::type}}, std::nullopt, false},
        {"a gap of exactly 3 seconds keeps the session",
         {{0, S::type}, {1000, S::type}, {2000, S::type}, {5000, S::type}, {5500, S::type}}, 6000, true},
        {"a gap over 3 seconds starts a new session",
         {{0, S::type}, {1000, S::type}, {2000, S::type},
          {5050, S::type}, {6000, S::type}, {7000, S::type}, {8000, S::type}, {9000, S::type}},
         11050, true},
        {"a peripheral action holds immersion off until focus returns",
         {{0, S::type}, {1000, S::type}, {1500, S::peripheral}, {2000, S::type}, {3000, S::type}, {4000, S::type},
          {5000, S::type}, {6000, S::type}, {8500, S::focus, 1},
          {9000, S::type}, {10000, S::type}, {11000, S::type}, {12000, S::type}, {13000, S::type}},
         15000, true},
        {"a selection spanning text stops the session",
         {{0, S::type}, {1000, S::type}, {2000, S::selection, 0}, {3000, S::type}, {4000, S::type}}, std::nullopt,
         false},
        {"losing focus stops the session",
         {{0, S::type}, {1000, S::type}, {2000, S::focus, 0}, {3000, S::type}, {4000, S::type}}, std::nullopt, false},
        {"switching automatic immersion off ends an automatic immersion",
         fiveOnePerSecond + QList<S>{{7000, S::autoImmersive, 0}}, 6000, false},
        {"switching automatic immersion off keeps a manual immersion",
         {{0, S::manualImmersion}, {1000, S::autoImmersive, 0}}, 0, true},
        {"reports while automatic immersion is off start nothing",
         QList<S>{{0, S::autoImmersive, 0}} + fiveOnePerSecond, std::nullopt, false},
        // The wall clock moving (daylight saving, a correction) neither stretches nor cuts a session.
        {"the wall clock set back an hour", QList<S>{{2500, S::shiftWall, -writingModesHourMs}} + fiveOnePerSecond, 6000, true},
        {"the wall clock set forward an hour", QList<S>{{2500, S::shiftWall, writingModesHourMs}} + fiveOnePerSecond, 6000, true},
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualClock>();
        DesktopWritingModeControllerImpl modes(std::make_shared<MemoryAppPreferences>(), clock);
        // Moments are measured from here on the monotonic clock, since the shiftWall steps move
        // the wall clock in the middle of a case.
        const qint64 start = clock->monotonicMs();
        std::optional<qint64> immersedAt;
        QObject::connect(&modes, &DesktopWritingModeController::changed, [&] {
            // Keeps only the first moment, so a later change, such as the one that ends immersion
            // at 7000, does not overwrite 6000.
            if (modes.isImmersive() && !immersedAt) immersedAt = clock->monotonicMs() - start;
        });
        modes.onEditorFocusChanged(true);
        modes.onSelectionChanged(true);
        QList<TypingStep> steps = c.steps;
        // Cases may list steps out of order: the shift at 2500 is written first and lands between
        // the reports at 2000 and 3000. The sort must be stable, because switching automatic
        // immersion off at 0 has to stay ahead of the report at 0.
        std::stable_sort(steps.begin(), steps.end(), [](const S &a, const S &b) { return a.atMs < b.atMs; });
        for (const TypingStep &step : steps) {
            // Advances only by what is left until the step, so timers due in between fire first.
            // Steps at the same moment advance by 0.
            clock->advance(step.atMs - (clock->monotonicMs() - start));
            switch (step.kind) {
            case S::type: modes.recordTypingActivity(static_cast<int>(step.value)); break;
            case S::focus: modes.onEditorFocusChanged(step.value != 0); break;
            case S::selection: modes.onSelectionChanged(step.value != 0); break;
            case S::peripheral: modes.onPeripheralAction(); break;
            case S::autoImmersive: modes.setAutoImmersiveEnabled(step.value != 0); break;
            case S::manualImmersion: modes.enterImmersive(); break;
            case S::shiftWall: clock->shiftWallClock(step.value); break;
            }
        }
        // Runs on past the last step, because immersion begins on a timer and not on a report.
        clock->advance(c.runUntilMs - (clock->monotonicMs() - start));
        EXPECT_EQ(immersedAt, c.immersedAtMs);
        EXPECT_EQ(modes.isImmersive(), c.immersiveAtEnd);
    }
}

// The idle time counts from the latest report: with one at 0 and one at 1000, the session still
// holds its four characters at 4099 and is gone at 4100. That is 100 ms more than the gap of 3
// seconds a session survives. Four characters also stay below the five that immersion needs, so it
// cannot interfere.
TEST(DesktopWritingModeControllerTest, IdleTimerEndsTheSession) {
    auto clock = std::make_shared<ManualClock>();
    DesktopWritingModeControllerImpl modes(std::make_shared<MemoryAppPreferences>(), clock);
    modes.onEditorFocusChanged(true);
    modes.recordTypingActivity(2);
    clock->advance(1000);
    modes.recordTypingActivity(2);
    clock->advance(3099);
    EXPECT_EQ(modes.typedCharacters(), 4);
    clock->advance(1);
    EXPECT_FALSE(modes.typingSessionRunning());
    EXPECT_EQ(modes.typedCharacters(), 0);
    // The end of the session must leave no timer behind, neither the idle one nor one waiting to
    // begin immersion.
    EXPECT_EQ(clock->pendingTimers(), 0);
}

// Immersion's transitions: the automatic flag, leaving resets the session, and leaving while
// not immersive tells no one.
TEST(DesktopWritingModeControllerTest, ImmersionTransitions) {
    auto clock = std::make_shared<ManualClock>();
    DesktopWritingModeControllerImpl modes(std::make_shared<MemoryAppPreferences>(), clock);
    int notifications = 0;
    QObject::connect(&modes, &DesktopWritingModeController::changed, [&] { ++notifications; });
    modes.onEditorFocusChanged(true);
    modes.recordTypingActivity(3);
    ASSERT_TRUE(modes.typingSessionRunning());
    // Not immersive at this point, so the call drops the running session but sends no signal.
    modes.exitImmersive();
    EXPECT_FALSE(modes.typingSessionRunning());
    EXPECT_EQ(notifications, 0);

    modes.toggleImmersive();
    EXPECT_TRUE(modes.isImmersive());
    EXPECT_FALSE(modes.isImmersiveAutomatic());
    // Entering again while immersive is no change, so the count stays at the one notification from
    // the toggle.
    modes.enterImmersive();
    EXPECT_EQ(notifications, 1);
    // Ends even an immersion begun by hand and marks the editor as unfocused, with a single
    // notification for both.
    modes.onPeripheralAction();
    EXPECT_FALSE(modes.isImmersive());
    EXPECT_FALSE(modes.editorFocused());
    EXPECT_EQ(notifications, 2);
}

// Reads pass through to a real preferences file; every write is refused.
class RefusingPreferences final : public AppPreferences {
public:
    explicit RefusingPreferences(std::shared_ptr<AppPreferences> inner) : _inner(std::move(inner)) {}
    std::optional<QVariant> value(const QString &key) const override { return _inner->value(key); }
    // Throws before the inner preferences are touched, so what they hold stays readable and
    // unchanged.
    void setValue(const QString &, const QVariant &) override {
        throw AppException(QStringLiteral("preferences_sync_failed"), QStringLiteral("refused"));
    }
    void remove(const QString &key) override { _inner->remove(key); }
    QStringList keys() const override { return _inner->keys(); }

private:
    std::shared_ptr<AppPreferences> _inner;
};

// The three blocks share one file and build on each other. The typewriter mode stored as true by
// the first is what the second expects to load and what the third must not pick up. Reordering
// them or giving each its own file would break those checks.
TEST(DesktopWritingModeControllerTest, StoredModes) {
    TempDataRoot root;
    const QString file = root.file(QStringLiteral("preferences.ini"));
    using Impl = DesktopWritingModeControllerImpl;

    {
        SCOPED_TRACE("load reads the file; missing keys give the defaults");
        auto stored = std::make_shared<FileAppPreferences>(file);
        stored->setValue(Impl::typewriterModeKey, true);
        auto clock = std::make_shared<ManualClock>();
        Impl modes(stored, clock);
        int notifications = 0;
        QObject::connect(&modes, &DesktopWritingModeController::changed, [&] { ++notifications; });
        // Returns at the load's first wait, which leaves room to look at the controller, or change
        // it, before the stored values arrive.
        QCoro::Task<> load = modes.load();
        EXPECT_FALSE(modes.typewriterMode()); // the defaults until the store is read
        clock->runDue();
        QCoreApplication::processEvents(); // the awaited signal resumes the load queued
        EXPECT_TRUE(modes.typewriterMode());
        EXPECT_FALSE(modes.focusMode());
        EXPECT_TRUE(modes.autoImmersive());
        EXPECT_EQ(notifications, 1);

        SCOPED_TRACE("setting the current value neither notifies nor writes");
        modes.setTypewriterMode(true);
        modes.setFocusMode(false);
        modes.setAutoImmersiveEnabled(true);
        EXPECT_EQ(notifications, 1);
        // A fresh reader asks the file itself. The absent keys show that loading did not write the
        // defaults out and that setting an equal value did not either.
        EXPECT_FALSE(FileAppPreferences(file).containsKey(Impl::focusModeKey));
        EXPECT_FALSE(FileAppPreferences(file).containsKey(Impl::autoImmersiveKey));

        modes.setFocusMode(true);
        modes.setAutoImmersiveEnabled(false);
        // One from the load and one for each of the two real changes.
        EXPECT_EQ(notifications, 3);
        FileAppPreferences reopened(file);
        EXPECT_EQ(reopened.getBool(Impl::focusModeKey), true);
        EXPECT_EQ(reopened.getBool(Impl::autoImmersiveKey), false);
    }
    {
        SCOPED_TRACE("a mode set before the load completes keeps the user's value, even unstored");
        auto stored = std::make_shared<FileAppPreferences>(file);
        // The file holds the opposite of both values set below, so a load that overwrote the
        // user's choice would show.
        stored->setValue(Impl::focusModeKey, false);
        stored->setValue(Impl::autoImmersiveKey, true);
        auto clock = std::make_shared<ManualClock>();
        Impl modes(std::make_shared<RefusingPreferences>(stored), clock);
        QCoro::Task<> load = modes.load();
        // The refused write throws inside the preferences, yet the setter returns normally and
        // keeps the new value in memory.
        modes.setFocusMode(true);
        modes.setAutoImmersiveEnabled(false);
        clock->runDue();
        QCoreApplication::processEvents(); // the awaited signal resumes the load queued
        EXPECT_TRUE(modes.focusMode());
        EXPECT_FALSE(modes.autoImmersive());
        EXPECT_TRUE(modes.typewriterMode()); // untouched: read from the file
    }
    {
        SCOPED_TRACE("load after dispose changes nothing");
        auto clock = std::make_shared<ManualClock>();
        Impl modes(std::make_shared<FileAppPreferences>(file), clock);
        int notifications = 0;
        QObject::connect(&modes, &DesktopWritingModeController::changed, [&] { ++notifications; });
        QCoro::Task<> load = modes.load();
        // Comes while the load is suspended, so the resumed load has to notice it and apply
        // nothing, although the file holds true for the typewriter mode.
        modes.dispose();
        clock->runDue();
        QCoreApplication::processEvents(); // the awaited signal resumes the load queued
        EXPECT_FALSE(modes.typewriterMode());
        EXPECT_EQ(notifications, 0);
        modes.onEditorFocusChanged(true);
        modes.recordTypingActivity(3);
        // Reports after dispose() must not start a session, as its timers would outlast the
        // controller's use.
        EXPECT_EQ(clock->pendingTimers(), 0);
    }
}

// Tools are tied to the object that registered them. Until then a panel request gives null, which
// callers must expect.
TEST(DesktopWritingModeControllerTest, ChapterToolsBelongToTheirOwner) {
    DesktopWritingModeControllerImpl modes(std::make_shared<MemoryAppPreferences>(), std::make_shared<ManualClock>());
    QWidget parent;
    EXPECT_EQ(modes.buildChapterInfoPanel(&parent), nullptr);
    modes.requestChapterMoreActions(QRect(1, 2, 3, 4)); // nothing registered: nothing happens

    QObject page;
    QObject otherPage;
    QList<std::optional<QRect>> anchors;
    DesktopChapterTools tools;
    tools.infoPanelBuilder = [](QWidget *p) { return new QWidget(p); };
    tools.onMoreActions = [&](std::optional<QRect> anchor) { anchors << anchor; };
    modes.registerChapterTools(&page, tools);
    // Another owner's call is ignored, so a page that leaves late cannot clear the tools of the
    // page registered after it.
    modes.unregisterChapterTools(&otherPage);
    EXPECT_EQ(modes.chapterToolsOwner(), &page);
    // The builder receives the given parent, and by Qt's rules that parent then deletes the panel.
    QWidget *panel = modes.buildChapterInfoPanel(&parent);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &parent);
    modes.requestChapterMoreActions(QRect(1, 2, 3, 4));
    // A request without an anchor is passed on as such and not dropped.
    modes.requestChapterMoreActions(std::nullopt);
    EXPECT_EQ(anchors, (QList<std::optional<QRect>>{QRect(1, 2, 3, 4), std::nullopt}));

    modes.unregisterChapterTools(&page);
    EXPECT_FALSE(modes.hasChapterTools());
    modes.requestChapterMoreActions(std::nullopt);
    // The count is still two, so the request made after the tools were unregistered did not reach
    // the old callback.
    EXPECT_EQ(anchors.size(), 2);
}

} // namespace
