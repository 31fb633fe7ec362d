/*
 * Opens the submit, review queue and own submissions pages in four combinations of theme and
 * language and takes a picture of each. Each pass sets the theme and the locale first, then pushes
 * the pages one after another, waits for their data and pops them again. Contrast is measured in
 * the picture of the submit page, around one check title; the other two pages are checked for
 * loaded content. The theme service is shared by the whole process, so the defaults are applied
 * again at the end.
 */
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"
#include "features/submission/presentation/submit_work_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include "shared_kit_test_support.h"
#include "submission_pages_fixture.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

class SubmissionPagesLookTest : public SubmissionPagesFixture {};

// The three pages in warm paper and night voyage, in English and Chinese: their own words in
// the interface language, and each page's heading legible on its ground.
TEST_F(SubmissionPagesLookTest, TheThreePagesReadInBothThemesAndLanguages) {
    // The body is one character repeated 620 times, which gives the word count check on the submit
    // page a chapter to count.
    const PlumetWork work = addWork(QStringLiteral("雪夜山门"), {QString(620, QChar(0x8bcd))});
    signIn();
    struct Look {
        const char *preset;
        const char *locale;
        const char *checklist;
        const char *read;
    };
    const Look looks[] = {{"warm_paper", "en", "Before you submit", "Read submission"},
                          {"warm_paper", "zh", nullptr, "阅读投稿"},
                          {"night_voyage", "en", "Before you submit", "Read submission"},
                          {"night_voyage", "zh", nullptr, "阅读投稿"}};
    for (const Look &look : looks) {
        SCOPED_TRACE(std::string(look.preset) + " " + look.locale);
        // The background is switched off, so the ground colour measured below comes from the
        // preset alone.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(look.preset), .background = AppBackgroundSpec::noBackground()}));
        // Lives for one pass of the loop, so the next pass starts without this language.
        const LocaleScope language{QString::fromLatin1(look.locale)};
        const QString suffix = QStringLiteral("%1-%2").arg(QLatin1String(look.preset), QLatin1String(look.locale));

        SubmitWorkPage *submit = openPage<SubmitWorkPage>(QStringLiteral("/social/submit-work/%1?communityId=c-pine").arg(work.id));
        ASSERT_TRUE(submit);
        // The end of loading is not enough: the check titles belong to the precheck, so its result
        // is awaited too.
        ASSERT_TRUE(waitUntil([&] { return !submit->isLoading() && submit->precheck(); }));
        auto *title = submit->findChild<QLabel *>(QStringLiteral("submit-check-title-words"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), appText(MessageKeys::communitySubmitCheckWordCount));
        // The Chinese rows hold null here and skip this comparison.
        if (look.checklist) EXPECT_EQ(appText(MessageKeys::communitySubmitChecklistTitle), QString::fromUtf8(look.checklist));
        QTest::qWait(50);
        const QImage shot = screenshot(*navigator, QStringLiteral("submit-work-") + suffix);
        // The picture is of the navigator, so the label's corner is mapped into the navigator's
        // coordinates before pixels are read.
        const QRect area(title->mapTo(navigator.get(), QPoint(0, 0)), title->size());
        const QColor ground = groundOf(shot, area);
        EXPECT_GT(AppThemeContrast::ratio(inkOn(shot, area, ground), ground), 3.0);

        ReviewCommunityPage *queue = openPage<ReviewCommunityPage>(QStringLiteral("/social/review-community/c-qingdeng"));
        ASSERT_TRUE(queue);
        // The button carries the submission's id in its name, so finding it shows that this very
        // row has been built.
        ASSERT_TRUE(waitUntil([&] { return !queue->isLoading() && queue->findChild<QPushButton *>(QStringLiteral("review-read-submission-sub-qd-1")); }));
        EXPECT_EQ(queue->findChild<QPushButton *>(QStringLiteral("review-read-submission-sub-qd-1"))->text(), QString::fromUtf8(look.read));
        QTest::qWait(50);
        screenshot(*navigator, QStringLiteral("review-queue-") + suffix);

        MySubmissionsPage *mine = openPage<MySubmissionsPage>(QStringLiteral("/social/my-submissions"));
        ASSERT_TRUE(mine);
        ASSERT_TRUE(waitUntil([&] { return !mine->isLoading() && !mine->items().isEmpty(); }));
        QTest::qWait(50);
        screenshot(*navigator, QStringLiteral("my-submissions-") + suffix);
        // One pop for each page pushed in this pass.
        for (int i = 0; i < 3; ++i) navigator->router()->pop();
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
} // namespace inkvale::test
