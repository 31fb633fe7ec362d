/*
 * Renders the rhythm, summary and review sheets over one page window for two theme presets and two
 * languages, then grabs that window as an image. One fixture batch result feeds both the results
 * sheet and the review sheet, and one name table feeds the impact and results sheets. shoot takes
 * a sheet from opening to the end of its coroutine before the next one starts, so no two sheets
 * share a picture. Pictures reach the disk only when INKVALE_SCREENSHOT_DIR is set; without it the
 * same sheets are still opened, grabbed and rejected.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_rhythm_node_sheets.h"
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace library_summary_sheets_screenshot_test {

// Makes one language current for as long as the object lives. The global pointer refers to the
// member runtime, so the destructor clears it before that member is destroyed.
class ShotLocale {
public:
    explicit ShotLocale(const QString &locale) : _runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        blockingWait(_runtime.initialize(locale));
        blockingWait(_runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&_runtime);
    }
    ~ShotLocale() { LocalizationRuntime::setCurrent(nullptr); }

private:
    LocalizationRuntime _runtime;
};

// Opens one sheet over the page, saves the window when a folder is given, and closes it.
void shoot(QWidget &page, const QString &folder, const QString &name, std::function<QCoro::Task<>()> open) {
    // The lambda's captures live in the closure held by open, not in the coroutine frame. Taking
    // open by value and waiting for *done before returning keeps them alive while the sheet is
    // suspended.
    const std::shared_ptr<bool> done = test::startDetached(open());
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(&page) != nullptr; }));
    // Handling one event can post further layout or paint events, so several rounds run before the
    // grab.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    const QImage image = page.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Both placeholders are filled in one pass, so a percent sign in the folder is not expanded
    // again. Folder "out" and name "rhythm-edit-warm_paper-en" give
    // "out/rhythm-edit-warm_paper-en.png".
    if (!folder.isEmpty()) image.save(QStringLiteral("%1/%2.png").arg(folder, name));
    // Rejecting the frame lets the awaiting coroutine finish. The wait after it keeps the next
    // call from finding this frame as the topmost one.
    AppSheetFrame::topmostIn(&page)->reject();
    ASSERT_TRUE(test::waitUntil([&] { return *done; }));
}

// Every sheet of the outline's beat and summary flows, and the persistent offer, in both theme
// families and both languages.
TEST(LibrarySummarySheetsLookTest, SheetsInBothThemesAndLanguages) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) QDir().mkpath(folder);
    // One result with all four outcomes: one applied, one unchanged, one failed and three pending
    // targets, so the results sheet has something to show in each group.
    SummaryBatchResult result;
    result.appliedTargetIds = {QStringLiteral("s1")};
    result.unchangedTargetIds = {QStringLiteral("b2")};
    result.errorsByTarget.insert(QStringLiteral("c4"), QStringLiteral("来源概要已变化，请重新生成建议"));
    for (const char *id : {"b1", "c1", "c2"}) {
        SummaryPreparedChange change;
        change.proposal.targetId = QString::fromLatin1(id);
        change.proposal.previousSummary = QStringLiteral("林舟离开山村，前往临川城。");
        change.proposal.summary = QStringLiteral("林舟带着师父的旧信离开山村，循着线索进入临川城，却发现信物已被调包。");
        result.pendingChanges << change;
    }
    // Has an entry for each id used in the result above and in the impact plan below.
    const QHash<QString, QString> names{{"s1", "Act one"}, {"book", "Lantern"}, {"b1", "Leaving"}, {"b2", "Arriving"},
                                        {"c1", "Chapter 1 · Dawn"}, {"c2", "Chapter 2 · The gate"}, {"c4", "Chapter 4 · Fire"}};
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // Declared before the page, so it is destroyed after it and the page's widgets do not
            // outlive their language.
            const ShotLocale locale{QString::fromLatin1(language)};
            const QString suffix = QStringLiteral("%1-%2").arg(QString::fromLatin1(preset), QString::fromLatin1(language));
            QWidget page;
            page.setAutoFillBackground(true);
            page.resize(1100, 760);
            page.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
            QWidget *window = &page;

            shoot(page, folder, "rhythm-create-" + suffix, [window]() -> QCoro::Task<> {
                const RhythmRangeConfig range{3, 9, 5, 6, 5, 6};
                co_await showRhythmNodeCreateSheet(window, appText(QStringLiteral("rhythmTree.toolbar.addBeat")), range);
            });
            shoot(page, folder, "rhythm-edit-" + suffix, [window]() -> QCoro::Task<> {
                const RhythmRangeConfig range{1, 10, 7, 10, 6, 10};
                const std::optional<qint64> start = 7;
                const std::optional<qint64> end = 10;
                co_await showRhythmNodeEditSheet(window, QStringLiteral("Leaving"), QStringLiteral("林舟离开山村。"), range, start, end);
            });
            shoot(page, folder, "summary-impact-" + suffix, [window, names]() -> QCoro::Task<> {
                const SummaryImpactPlan plan{{"s1", "book"}, {"c1", "c2"}};
                co_await showSummaryImpactSheet(window, plan, names, true);
            });
            shoot(page, folder, "summary-confirm-" + suffix, [window]() -> QCoro::Task<> {
                SharedConfirmSheet sheet;
                sheet.title = appText(QStringLiteral("rhythmTree.summarySync.title"));
                // The count is a fixed sample; no sync runs behind this confirmation.
                sheet.body = appText(QStringLiteral("rhythmTree.summarySync.confirmBody")) + QStringLiteral("\n\n") +
                             appText(QStringLiteral("rhythmTree.summarySync.callCount"), {{QStringLiteral("count"), QStringLiteral("18")}});
                sheet.cancelText = appText(QStringLiteral("cancel"));
                sheet.confirmText = appText(QStringLiteral("rhythmTree.summarySync.start"));
                co_await showSharedConfirmSheet(window, sheet);
            });
            shoot(page, folder, "summary-results-" + suffix, [window, result, names]() -> QCoro::Task<> {
                SummarySyncResultsOptions options;
                options.names = names;
                options.review = [](QWidget *, SummaryPreparedChange) -> QCoro::Task<bool> { co_return false; };
                // An empty callback and a null pointer are enough here, because the sheet is
                // rejected without a click on any row.
                const std::function<QCoro::Task<>(QString)> offer;
                co_await showSummarySyncResultsSheet(window, QStringLiteral("g"), offer, nullptr, result, QStringLiteral("w"),
                                                     options);
            });
            // The first pending change is b1, which is why the title passed is "Leaving", the name
            // b1 has in the table.
            shoot(page, folder, "summary-review-" + suffix, [window, result]() -> QCoro::Task<> {
                co_await showSummaryChangeReviewSheet(window, QStringLiteral("g"), result.pendingChanges.first(), nullptr,
                                                      QStringLiteral("w"), QStringLiteral("Leaving"));
            });

            // Shown after the last sheet has closed, so the offer is absent from the sheet
            // pictures. It stays up until the page goes at the end of this pass.
            AppSnackBar::showPersistent(&page, appText(QStringLiteral("rhythmTree.drawer.parentCheckHint")),
                                        appText(QStringLiteral("rhythmTree.drawer.parentCheckAction")), [] {});
            for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
            const QImage offer = page.grab().toImage();
            EXPECT_FALSE(offer.isNull());
            if (!folder.isEmpty()) offer.save(QStringLiteral("%1/summary-offer-%2.png").arg(folder, suffix));
        }
    }
    // The theme service is one shared instance, so the defaults are put back for tests that run
    // later in the same process.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace library_summary_sheets_screenshot_test
