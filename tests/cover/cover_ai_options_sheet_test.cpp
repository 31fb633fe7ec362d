/*
 * Drives the AI cover sheet inside a real AppSheet, with scripted operations in place of the real
 * ones and a manual clock in place of real time. A test sets up its Script, opens the sheet,
 * presses controls by object name and then moves the clock. What resumes after a clock step needs
 * turns of the event loop, so the fixture's helpers pair a click or a step with a short settle.
 * The sheet takes its operations and clock from the Script when it is opened, so a replaced Script
 * takes effect with the next open().
 */
#include "features/cover/presentation/cover_ai_options_sheet.h"

#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_error_feedback.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "accessible_controls.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

CoverImageCandidate candidate(const QString &id, const QString &asset = QStringLiteral("https://images.example/c.png")) {
    CoverImageCandidate c;
    c.candidateId = id;
    c.assetUri = asset;
    return c;
}

// Ids count from 1 while the sheet's widgets count cards from 0: candidates(2) gives v1 and v2,
// and v2 sits on cover-ai-candidate-1.
QList<CoverImageCandidate> candidates(int n, const QString &prefix = QStringLiteral("v")) {
    QList<CoverImageCandidate> list;
    for (int i = 1; i <= n; ++i) list << candidate(prefix + QString::number(i));
    return list;
}

// Operations whose answers and durations the test scripts, on the manual clock.
struct Script {
    // Shared by the sheet and the scripted operations, so one advance moves deadlines, polls and
    // answers along the same time line.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // A duration is read when its operation starts, whereas the failure flags and answer functions
    // are read after the sleep. Changing generateMs during a wait leaves that wait as it was;
    // changing generateFails still decides how it ends.
    qint64 generateMs = 1000;
    std::function<CoverAiGeneration(const CoverAiGenerateRequest &)> generated = [](const CoverAiGenerateRequest &r) {
        return CoverAiGeneration{candidates(r.count), {}};
    };
    std::function<void()> generateFails;
    qint64 recoverMs = 100;
    // The number passed is how many times this id has been asked for, counting the present call,
    // so a first call gets 1.
    std::function<QList<CoverImageCandidate>(const QString &, int)> recovered = [](const QString &, int) {
        return QList<CoverImageCandidate>();
    };
    qint64 applyMs = 500;
    bool applyFails = false;
    QList<CoverAiGenerateRequest> requests;
    QStringList recoverCalls;
    int recoverRunning = 0;
    int mostRecoverAtOnce = 0;
    QStringList applied;

    CoverAiOperations operations() {
        CoverAiOperations ops;
        // The lambda is no coroutine itself; it hands over to a static one. A coroutine's
        // parameters are kept in its frame, but a lambda's captures live in the lambda object,
        // which may be gone by the time the sleep ends.
        ops.generate = [this](CoverAiGenerateRequest request) -> QCoro::Task<CoverAiGeneration> {
            return generate(this, std::move(request));
        };
        ops.recover = [this](QString id) { return recover(this, std::move(id)); };
        ops.apply = [this](CoverImageCandidate c) { return apply(this, std::move(c)); };
        return ops;
    }
    // Set anew with each script: an answer still sleeping when its script was replaced or its
    // test ended touches nothing of it.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    // Must run after a sleep and before the first use of self: the raw pointer says nothing about
    // whether the script is still the same one. Throwing ends the operation without reading or
    // writing the script.
    static void stillHere(const std::weak_ptr<int> &token) {
        if (token.expired()) throw StateError(QStringLiteral("script gone"));
    }
    static QCoro::Task<CoverAiGeneration> generate(Script *self, CoverAiGenerateRequest request) {
        // Taken before the sleep, as a weak pointer, so that the sleeping coroutine does not keep
        // the token alive itself.
        const std::weak_ptr<int> token = self->alive;
        self->requests << request;
        co_await AppClock::sleep(self->clock, self->generateMs);
        stillHere(token);
        if (self->generateFails) self->generateFails();
        co_return self->generated(request);
    }
    static QCoro::Task<QList<CoverImageCandidate>> recover(Script *self, QString id) {
        self->recoverCalls << id;
        // Counted after the id was appended, which is why the first call is number 1 and not 0.
        const int call = int(self->recoverCalls.count(id));
        // Raised before the sleep and lowered after it, so two overlapping calls would leave a 2
        // in mostRecoverAtOnce even after both have ended.
        self->mostRecoverAtOnce = std::max(self->mostRecoverAtOnce, ++self->recoverRunning);
        const std::weak_ptr<int> token = self->alive;
        co_await AppClock::sleep(self->clock, self->recoverMs);
        stillHere(token);
        --self->recoverRunning;
        co_return self->recovered(id, call);
    }
    static QCoro::Task<> apply(Script *self, CoverImageCandidate c) {
        const std::weak_ptr<int> token = self->alive;
        co_await AppClock::sleep(self->clock, self->applyMs);
        stillHere(token);
        // Thrown before the id is recorded, so applied lists successful saves alone.
        if (self->applyFails) throw StateError(QStringLiteral("Cover image download failed"));
        self->applied << c.candidateId;
    }
};

// Holds the window, the script and the sheet under test. Its helpers look widgets up afresh by
// name at each call, because cards come and go as the sheet changes state.
class CoverAiOptionsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(900, 1000);
        window.show();
    }
    // Returns once the sheet is visible. The assertion at the end leaves only this helper when it
    // fails, not the test that called it.
    void open(CoverAiTimings timings = {}) {
        result = startDetached(AppSheet::show(&window, config(), [this, timings](AppSheetFrame &frame) -> QWidget * {
            const QPointer<AppSheetFrame> host(&frame);
            sheet = new CoverAiOptionsSheet(script.operations(), script.clock, timings);
            // The frame may go before the sheet reports back, so it is held by a pointer that
            // turns null with it.
            sheet->onFinished = [host](bool done) {
                if (host) host->pop(QVariant(done));
            };
            const QPointer<CoverAiOptionsSheet> guarded(sheet);
            // While the sheet lives, its own mayClose() decides; once it is gone nothing holds the
            // frame back.
            frame.canPop = [guarded] { return !guarded || guarded->mayClose(); };
            return sheet;
        }));
        ASSERT_TRUE(waitUntil([this] { return sheet && sheet->isVisible(); }));
    }
    static AppSheetConfig config() {
        AppSheetConfig c;
        c.title = QStringLiteral("AI cover");
        c.dismissible = false;
        c.dragEnabled = false;
        return c;
    }
    template <typename T = QWidget>
    T *find(const QString &name) const {
        // Gives null both for a sheet that is gone and for a name not present, so a check that a
        // widget is absent passes without a sheet too.
        return sheet ? sheet->findChild<T *>(name) : nullptr;
    }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    // The condition is never met, so the wait runs to its limit and the event loop gets that long
    // to resume coroutines.
    void settle() { waitUntil([] { return false; }, 20); }
    // In steps of at most a second, letting what resumed after each step run.
    void advance(qint64 ms) {
        // Small steps matter where one sleep follows another: after a single jump of 16100 the
        // second sleep would be armed with the clock already at the end. Here that becomes sixteen
        // steps of 1000 and one of 100. The test comes last, so advance(0) still settles once.
        do {
            const qint64 step = std::min<qint64>(ms, 1000);
            script.clock->advance(step);
            settle();
            ms -= step;
        } while (ms > 0);
    }
    // Starts a generation without moving the clock, leaving it in its waiting state until the test
    // advances.
    void generate() {
        button(QStringLiteral("cover-ai-generate"))->click();
        settle();
    }
    int cards() const {
        // Counts from 0 up to the first missing number, so it relies on cards being numbered
        // without gaps.
        int n = 0;
        while (find(QStringLiteral("cover-ai-candidate-%1").arg(n))) ++n;
        return n;
    }
    // No message and an empty message look alike here; tests that need to know there is none ask
    // statusText() directly.
    QString status() const { return sheet->statusText().value_or(QString()); }
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    bool closeAsked() {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
        // Also true when no sheet was open to begin with.
        if (!frame) return true;
        frame->requestClose();
        settle();
        return AppSheetFrame::topmostIn(&window) == nullptr;
    }

    // Members are destroyed in reverse order, so the script goes before the window and the sheets
    // parented to it. An answer still asleep at that point is what the script's token is for.
    QWidget window;
    Script script;
    QPointer<CoverAiOptionsSheet> sheet;
    // The outer optional is filled when the sheet's task has ended, the inner one when it ended
    // with a value. Both must be checked before the boolean given to pop() can be read.
    std::shared_ptr<std::optional<std::optional<QVariant>>> result;
};

TEST_F(CoverAiOptionsSheetTest, FewerPicturesThanAskedShowWhatCameAndSaySo) {
    script.generated = [](const CoverAiGenerateRequest &) { return CoverAiGeneration{candidates(2), {}}; };
    open();
    button(QStringLiteral("cover-ai-count-3"))->click();
    generate();
    EXPECT_TRUE(sheet->isGenerating());
    EXPECT_EQ(button(QStringLiteral("cover-ai-generate"))->text(), appText(QStringLiteral("i18nCoverGenerating")));
    EXPECT_FALSE(button(QStringLiteral("cover-ai-count-1"))->isEnabled());
    EXPECT_FALSE(find<QPlainTextEdit>(QStringLiteral("cover-ai-notes"))->isEnabled());
    // The seconds count while it waits.
    script.generateMs = 0;
    // Settles without moving the clock, so the hint still reads 0 seconds. The running generation
    // has already begun its sleep of 1000; the zero set above counts for the rounds of the loop
    // below.
    advance(0);
    EXPECT_EQ(find<QLabel>(QStringLiteral("cover-ai-waiting-hint"))->text(),
              appText(QStringLiteral("coverAiWaitingHint"), {{QStringLiteral("seconds"), QStringLiteral("0")}}));
    advance(1000);
    EXPECT_FALSE(sheet->isGenerating());
    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_EQ(script.requests[0].count, 3);
    EXPECT_EQ(cards(), 2);
    EXPECT_EQ(status(), appText(QStringLiteral("i18nCoverPartialResult"),
                                {{QStringLiteral("requested"), QStringLiteral("3")}, {QStringLiteral("actual"), QStringLiteral("2")}}));
    EXPECT_TRUE(find(QStringLiteral("cover-ai-generated-disclosure")));
    EXPECT_TRUE(find(QStringLiteral("cover-ai-candidate-label-1")));

    // Any change of the options takes the pictures and the message away.
    for (const char *control : {"cover-ai-author", "cover-ai-no-people", "cover-ai-count-1", "cover-ai-notes"}) {
        SCOPED_TRACE(control);
        // Every round needs new pictures, since the change made in the round before took them
        // away.
        generate();
        advance(1000);
        ASSERT_GT(cards(), 0);
        if (QString::fromLatin1(control) == QLatin1String("cover-ai-notes")) {
            find<QPlainTextEdit>(QStringLiteral("cover-ai-notes"))->setPlainText(QStringLiteral("rain at night"));
        } else {
            find<QAbstractButton>(QString::fromLatin1(control))->click();
        }
        settle();
        EXPECT_EQ(cards(), 0);
        EXPECT_FALSE(sheet->statusText());
    }
    // The last request was made in the fourth round, before the notes were edited. It therefore
    // carries the three earlier changes: author on, no people, and a count of 1 in place of 3.
    EXPECT_EQ(script.requests.last().count, 1);
    EXPECT_TRUE(script.requests.last().drawAuthor);
    EXPECT_TRUE(script.requests.last().excludePeople);
}

TEST_F(CoverAiOptionsSheetTest, WhileOneIsAppliedEverythingWaitsAndNothingClosesTheSheet) {
    open();
    button(QStringLiteral("cover-ai-count-2"))->click();
    generate();
    // Closing is refused while it draws, and the author is told why.
    EXPECT_FALSE(closeAsked());
    EXPECT_TRUE(snackBars().contains(appText(QStringLiteral("coverAiWaitingBlocked"))));
    advance(1000);
    ASSERT_EQ(cards(), 2);
    button(QStringLiteral("cover-ai-apply-1"))->click();
    settle();
    EXPECT_TRUE(sheet->isApplying());
    // The card being saved is marked by a border of 2, its neighbour keeps 1.
    EXPECT_EQ(find(QStringLiteral("cover-ai-candidate-1"))->property("coverAiBorder").toInt(), 2);
    EXPECT_EQ(find(QStringLiteral("cover-ai-candidate-0"))->property("coverAiBorder").toInt(), 1);
    EXPECT_TRUE(find(QStringLiteral("cover-ai-saving-1")));
    // The lock covers the other card and a new generation as well, not just the button that was
    // pressed.
    for (const char *name : {"cover-ai-apply-0", "cover-ai-apply-1", "cover-ai-save-original-0", "cover-ai-save-original-1",
                             "cover-ai-regenerate"}) {
        EXPECT_FALSE(button(QString::fromLatin1(name))->isEnabled()) << name;
    }
    EXPECT_FALSE(closeAsked());
    advance(500);
    ASSERT_TRUE(waitUntil([this] { return result->has_value(); }));
    // The second card was pressed, and its id is v2 because ids start at 1.
    EXPECT_EQ(script.applied, QStringList(QStringLiteral("v2")));
    ASSERT_TRUE(result->value());
    EXPECT_EQ(result->value()->toBool(), true);
}

TEST_F(CoverAiOptionsSheetTest, AFailedApplyOffersARetryAndALateOneGivesUpAtItsDeadline) {
    CoverAiTimings timings;
    // Shorter than the hanging save below and longer than the 500 the failing one takes, so the
    // first attempt ends by its own error and the second by the deadline.
    timings.applyDeadlineMs = 5000;
    open(timings);
    generate();
    advance(1000);
    script.applyFails = true;
    button(QStringLiteral("cover-ai-apply-0"))->click();
    advance(500);
    // The failure comes back a few turns after the clock step; a slow machine may need them.
    ASSERT_TRUE(waitUntil([this] { return !sheet->isApplying(); }));
    auto *applyError = find<QLabel>(QStringLiteral("cover-ai-apply-error"));
    ASSERT_TRUE(applyError);
    EXPECT_EQ(applyError->text(), appText(QStringLiteral("i18nCoverApplyFailed")));
    EXPECT_EQ(button(QStringLiteral("cover-ai-apply-0"))->text(), appText(QStringLiteral("i18nCoverRetrySave")));

    // A save that hangs: the sheet gives up at the deadline and may close again, but starts no
    // second save while the first still runs; when that one succeeds after all, the sheet closes
    // as applied, so what the author was told comes true.
    script.applyFails = false;
    // The deadline falls at 5000 and the save ends at 60000, which leaves a long stretch where the
    // sheet has given up but the operation still runs.
    script.applyMs = 60000;
    button(QStringLiteral("cover-ai-apply-0"))->click();
    // One short of the deadline, so that the single step after it pins the exact moment the sheet
    // gives up.
    advance(4999);
    EXPECT_TRUE(sheet->isApplying());
    advance(1);
    EXPECT_TRUE(waitUntil([this] { return !sheet->isApplying(); }));
    EXPECT_TRUE(find(QStringLiteral("cover-ai-apply-error")));
    EXPECT_TRUE(sheet->mayClose());
    for (const char *name : {"cover-ai-apply-0", "cover-ai-save-original-0", "cover-ai-regenerate"}) {
        EXPECT_FALSE(button(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // Of the save's 60000, 5000 have passed and 55000 remain, so this step carries it past its
    // end.
    advance(60000);
    EXPECT_TRUE(waitUntil([this] { return script.applied == QStringList(QStringLiteral("v1")); }));
    ASSERT_TRUE(waitUntil([this] { return result->has_value(); }));
    ASSERT_TRUE(result->value());
    EXPECT_EQ(result->value()->toBool(), true);
}

TEST_F(CoverAiOptionsSheetTest, ATimedOutGenerationIsFetchedAgainUntilItArrivesOrTheWindowEnds) {
    struct Case {
        const char *name;
        int answeredOnPoll; // 0: never
    };
    for (const Case c : {Case{"third poll", 3}, Case{"never", 0}}) {
        SCOPED_TRACE(c.name);
        // Brings a new clock and token as well as empty call lists, and has to precede open(),
        // which hands the clock to the sheet.
        script = Script();
        script.generateFails = [] { throw CoverAiGenerationTimeout({QStringLiteral("op-1")}); };
        // The case is captured by value because the function stays in the script after this
        // round's variable is gone. Calls count from 1, so a case with 0 matches none of them.
        script.recovered = [c](const QString &, int call) {
            return call == c.answeredOnPoll ? candidates(1, QStringLiteral("r")) : QList<CoverImageCandidate>();
        };
        open();
        generate();
        advance(1000);
        EXPECT_TRUE(sheet->isRecovering());
        EXPECT_EQ(status(), appText(QStringLiteral("coverAiRecovering")));
        EXPECT_EQ(button(QStringLiteral("cover-ai-generate"))->text(), appText(QStringLiteral("i18nCoverRecovering")));
        EXPECT_FALSE(closeAsked());
        if (c.answeredOnPoll) {
            // Polls come every 8000, the first one 8000 after the timeout. At 16000 the second
            // goes out, and the extra 100 is the time its empty answer takes.
            advance(16000 + 100);
            EXPECT_EQ(script.recoverCalls.size(), 2);
            EXPECT_EQ(cards(), 0);
            // Brings the time to 24100: the third poll leaves at 24000 and its picture arrives 100
            // later.
            advance(8000);
            EXPECT_EQ(script.recoverCalls.size(), 3);
            EXPECT_EQ(cards(), 1);
            EXPECT_FALSE(sheet->statusText()) << "no partial-result check for recovered pictures";
            EXPECT_FALSE(sheet->isRecovering());
            // Long enough for seven more polls, had polling not stopped with the arrival.
            advance(60000);
            EXPECT_EQ(script.recoverCalls.size(), 3);
        } else {
            // Fifteen polls fit, at 8000, 16000 and so on up to 120000, and the last one has just
            // been answered empty.
            advance(120000 + 100);
            EXPECT_EQ(script.recoverCalls.size(), 15);
            EXPECT_TRUE(sheet->isRecovering());
            // Completes 128000, the sixteenth interval. The window ends there, so the count stays
            // at 15 instead of rising to 16.
            advance(7900);
            EXPECT_EQ(status(), appText(QStringLiteral("coverAiRecoverExpired")));
            EXPECT_FALSE(sheet->isRecovering());
            EXPECT_EQ(script.recoverCalls.size(), 15);
            // The same options again ask for the same operations rather than new ones.
            generate();
            ASSERT_EQ(script.requests.size(), 2);
            EXPECT_TRUE(script.requests[1].repeatLastRun);
            advance(1000);
            // The repeated run timed out like the first, so a full window of 128000 has to pass
            // before closing is allowed again.
            advance(128000);
            EXPECT_TRUE(closeAsked()) << "after the window ends the sheet closes again";
        }
        // In the "never" case the sheet has closed already; after "third poll" it is still open
        // and would otherwise stay beneath the next round's.
        if (AppSheetFrame *frame = AppSheetFrame::topmostIn(&window)) frame->abandon();
        settle();
    }
}

TEST_F(CoverAiOptionsSheetTest, EveryTimedOutVariantIsAskedForOneCallAtATime) {
    script.generated = [](const CoverAiGenerateRequest &) {
        return CoverAiGeneration{candidates(1), {QStringLiteral("op-2"), QStringLiteral("op-3")}};
    };
    script.recoverMs = 20000; // longer than a tick
    // op-2 answers at its first call and op-3 at its second. The prefixes keep the recovered ids
    // apart from v1, which arrived with the generation.
    script.recovered = [](const QString &id, int call) {
        if (id == QLatin1String("op-2")) return candidates(1, QStringLiteral("second-"));
        return call >= 2 ? candidates(1, QStringLiteral("third-")) : QList<CoverImageCandidate>();
    };
    open();
    button(QStringLiteral("cover-ai-count-3"))->click();
    generate();
    advance(1000);
    EXPECT_EQ(cards(), 1);
    EXPECT_TRUE(sheet->isRecovering());
    // 96000 in all: room for three calls of 20000 with up to a full interval before each (84000),
    // yet less than the 128000 after which recovery would expire.
    for (int i = 0; i < 12; ++i) advance(8000);
    EXPECT_EQ(script.mostRecoverAtOnce, 1);
    // op-2 is not asked for again once answered, while op-3 comes back after its empty answer. One
    // picture from the generation and one from each operation make three cards.
    EXPECT_EQ(script.recoverCalls.mid(0, 3),
              QStringList({QStringLiteral("op-2"), QStringLiteral("op-3"), QStringLiteral("op-3")}));
    EXPECT_EQ(cards(), 3);
    EXPECT_FALSE(sheet->isRecovering());
}

TEST_F(CoverAiOptionsSheetTest, FailuresReadAsTheAuthorsMessageForTheirKind) {
    struct Case {
        const char *name;
        std::function<void()> thrown;
        QString expected;
    };
    // An unknown gateway code falls back to the general failure text, and an exception of no AI
    // type reads as a network failure.
    const Case cases[] = {
        {"credits", [] { throw AiInsufficientPointsException(); }, aiDisplayErrorMessage(QStringLiteral("insufficient_credits"))},
        {"signed out", [] { throw AiAuthRequiredException(); }, aiDisplayErrorMessage(QStringLiteral("unauthorized"))},
        {"unknown gateway code", [] { throw AiGatewayException(QStringLiteral("zz_unheard_of")); },
         appText(QStringLiteral("i18nCoverGenerateFailed"))},
        {"network", [] { throw std::runtime_error("connection refused"); }, appText(QStringLiteral("i18nCoverNetworkFailed"))},
    };
    open();
    // The cases share one sheet, so they also show that a failed generation leaves it able to
    // start the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script.generateFails = c.thrown;
        generate();
        advance(1000);
        EXPECT_FALSE(sheet->isGenerating());
        EXPECT_EQ(status(), c.expected);
        EXPECT_TRUE(sheet->mayClose());
    }
}

TEST_F(CoverAiOptionsSheetTest, APictureWithoutAnyPreviewSaysSo) {
    script.generated = [](const CoverAiGenerateRequest &) {
        CoverImageCandidate c = candidate(QStringLiteral("v1"), QStringLiteral("https://images.example/full.png"));
        c.thumbnailUri = QString();
        return CoverAiGeneration{{c}, {}};
    };
    open();
    generate();
    advance(1000);
    // Waits rather than checks at once, since the label may get its text only after the card has
    // appeared.
    ASSERT_TRUE(waitUntil([this] {
        auto *preview = find<QLabel>(QStringLiteral("cover-ai-preview-0"));
        return preview && preview->text() == appText(QStringLiteral("i18nCoverPreviewUnavailable"));
    }));
}

TEST_F(CoverAiOptionsSheetTest, ASheetThatWentAwayStartsNoPolling) {
    script.generateFails = [] { throw CoverAiGenerationTimeout({QStringLiteral("op-1")}); };
    open();
    generate();
    // The generation is still asleep here, so its timeout will come back to a sheet that no longer
    // exists.
    AppSheetFrame::topmostIn(&window)->abandon();
    ASSERT_TRUE(waitUntil([this] { return sheet.isNull(); }));
    advance(1000);
    // The generation's own timer has fired by now, so a timer left over would be a poll armed for
    // the vanished sheet.
    EXPECT_EQ(script.clock->pendingTimers(), 0);
    // Three polling intervals of 8000 fit into this time.
    advance(30000);
    EXPECT_TRUE(script.recoverCalls.isEmpty());
}

// Light and night, English and Chinese: waiting, then two pictures with one stored; every
// control named and pressable.
TEST_F(CoverAiOptionsSheetTest, LooksInBothThemesAndLanguages) {
    script.generated = [](const CoverAiGenerateRequest &r) {
        QList<CoverImageCandidate> list;
        // One colour for each picture, so the count asked for must not exceed three. The pictures
        // travel inside data: addresses and need no server.
        const QList<QColor> colours{QColor(0x2b, 0x4a, 0x6f), QColor(0x8a, 0x3b, 0x2e), QColor(0x3d, 0x6b, 0x45)};
        for (int i = 0; i < r.count; ++i) {
            list << candidate(QStringLiteral("v%1").arg(i + 1),
                              QStringLiteral("data:image/png;base64,") +
                                  QString::fromLatin1(solidPng(colours[i], 64, 96).toBase64()));
        }
        return CoverAiGeneration{list, {}};
    };
    script.applyMs = 0;
    CoverAiOperations withGallery = script.operations();
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            LocaleScope scope{QLatin1String(language)};
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QLatin1String(preset), .background = AppBackgroundSpec::noBackground()}));
            // Gives names such as cover-ai-waiting-warm_paper-en, so the four rounds do not share
            // one.
            const QString look = QStringLiteral("%1-%2").arg(QLatin1String(preset), QLatin1String(language));
            SCOPED_TRACE(look.toStdString());
            open();
            button(QStringLiteral("cover-ai-count-2"))->click();
            generate();
            advance(0);
            windowWithSheets(window, QStringLiteral("cover-ai-waiting-") + look);
            advance(1000);
            ASSERT_EQ(cards(), 2);
            // Pictures are decoded after their cards appear; the wait is on the second card
            // because that is the last one.
            ASSERT_TRUE(waitUntil([this] { return !find<QLabel>(QStringLiteral("cover-ai-preview-1"))->pixmap().isNull(); }));
            windowWithSheets(window, QStringLiteral("cover-ai-candidates-") + look);
            EXPECT_EQ(unreachableControls(sheet), QStringList());
            // The sheet must be gone before the next round, or open() could find the old one still
            // visible and return at once.
            AppSheetFrame::topmostIn(&window)->abandon();
            ASSERT_TRUE(waitUntil([this] { return sheet.isNull(); }));
        }
    }
    // The theme service is shared by the whole process, so the default look is restored for tests
    // that run later.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
