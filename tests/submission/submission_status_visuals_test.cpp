/*
 * Checks how submission notes and statuses become text and colour on screen. The first test sends
 * a table of items through a note timeline and compares the lines, then measures that a timeline
 * with nothing to say adds no height to a card. The second compares status tones with theme
 * colours, reads a pixel back from a drawn chip and captures a card of chips under two presets.
 * Expected texts are literals, so both tests set the locale first. The second test also changes
 * the shared ThemeService and puts the defaults back as its last step.
 */
#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/submission/presentation/submission_status_visuals.h"
#include "shared_kit_test_support.h"

#include <QVBoxLayout>

#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// An absent note (nullopt) and a blank one are different inputs here, and the rows below use both.
// Fields not set keep their defaults.
SubmissionItem itemWith(SubmissionStatus status, std::optional<QString> author, std::optional<QString> reason,
                        std::optional<QString> review) {
    SubmissionItem item;
    item.status = status;
    item.authorNote = std::move(author);
    item.reason = std::move(reason);
    item.reviewNote = std::move(review);
    return item;
}

TEST(SubmissionStatusVisualsTest, TheTimelineShowsTheAuthorThenTheReviewerOnce) {
    const LocaleScope english{QStringLiteral("en")};
    using Kind = SubmissionTimelineEntry::Kind;
    // texts holds the expected lines in display order and may not be empty, because the loop reads
    // its first element.
    struct Row {
        const char *name;
        SubmissionItem item;
        QStringList texts;
    };
    // Notes are compared after trimming: " n " wins over the reason "r", while "  " counts as
    // blank and lets " slow " through as "slow". In the same way "same" and " same" are one text,
    // shown once under the author.
    const Row rows[] = {
        {"review note over reason", itemWith(SubmissionStatus::rejected, QStringLiteral(" hi "), QStringLiteral("r"), QStringLiteral(" n ")),
         {"Author's note: hi", "Reviewer's note: n"}},
        {"blank review note gives the reason", itemWith(SubmissionStatus::revisionRequired, std::nullopt, QStringLiteral(" slow "), QStringLiteral("  ")),
         {"Reviewer's note: slow"}},
        {"withdrawn hides the reviewer", itemWith(SubmissionStatus::withdrawn, QStringLiteral("mine"), QStringLiteral("gone"), std::nullopt),
         {"Author's note: mine"}},
        {"equal texts once", itemWith(SubmissionStatus::approved, QStringLiteral("same"), std::nullopt, QStringLiteral(" same")),
         {"Author's note: same"}},
        {"markup stays text", itemWith(SubmissionStatus::submitted, QStringLiteral("<b>x</b><img src=a>"), std::nullopt, std::nullopt),
         {"Author's note: <b>x</b><img src=a>"}},
    };
    for (const Row &row : rows) {
        SubmissionNoteTimeline timeline(row.item);
        EXPECT_EQ(timeline.texts(), row.texts) << row.name;
        // The expected kind is derived from the expected line: one starting with "Author" must be
        // an author note, any other a reviewer text. Only the first entry is checked this way.
        EXPECT_EQ(timeline.entries().first().kind, row.texts.first().startsWith(QLatin1String("Author")) ? Kind::authorNote : Kind::reviewerText);
        // QLabel guesses the format by default and would render the markup row as bold text with
        // an image.
        for (QLabel *label : timeline.findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // Without notes the timeline takes no space: the card keeps its layout.
    QWidget card;
    auto *column = new QVBoxLayout(&card);
    auto *above = new QLabel(QStringLiteral("above"));
    column->addWidget(above);
    // Withdrawn hides the reason "x" and there is no author note, so nothing is left to show.
    column->addWidget(new SubmissionNoteTimeline(itemWith(SubmissionStatus::withdrawn, std::nullopt, QStringLiteral("x"), std::nullopt)));
    card.show();
    const int withTimeline = card.sizeHint().height();
    QWidget bare;
    auto *plain = new QVBoxLayout(&bare);
    plain->addWidget(new QLabel(QStringLiteral("above")));
    // A box layout skips hidden widgets together with their spacing. A visible timeline of zero
    // height would still add the gap and make the card taller.
    EXPECT_EQ(withTimeline, bare.sizeHint().height());
    // Means something only because the card was shown; children of an unshown window are never
    // visible.
    EXPECT_FALSE(card.findChild<SubmissionNoteTimeline *>()->isVisible());
}

TEST(SubmissionStatusVisualsTest, TheChipTakesTheThemesTones) {
    const LocaleScope english{QStringLiteral("en")};
    // A copy, so the edits below do not reach the service that the chip reads.
    AppTheme theme = ThemeService::instance()->theme();
    theme.tokens.success = QColor(0x11, 0x88, 0x22);
    theme.tokens.warning = QColor(0xdd, 0x99, 0x00);
    EXPECT_EQ(submissionStatusTone(theme, SubmissionStatus::approved), theme.tokens.success);
    EXPECT_EQ(submissionStatusTone(theme, SubmissionStatus::revisionRequired), theme.tokens.warning);
    EXPECT_EQ(submissionStatusTone(theme, SubmissionStatus::rejected), theme.scheme.error);
    EXPECT_EQ(submissionStatusTone(theme, SubmissionStatus::withdrawn), theme.scheme.outline);
    // A default QColor is invalid, which stands for a theme without these tokens; the tones then
    // fall back to the scheme's primary and tertiary.
    theme.tokens.success = QColor();
    theme.tokens.warning = QColor();
    EXPECT_EQ(submissionStatusTone(theme, SubmissionStatus::approved), theme.scheme.primary);
    EXPECT_EQ(submissionStatusTone(theme, SubmissionStatus::revisionRequired), theme.scheme.tertiary);

    SubmissionStatusChip chip(SubmissionStatus::approved);
    EXPECT_EQ(chip.text(), QStringLiteral("Approved"));
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Approved"));
    EXPECT_EQ(chip.tone(), ThemeService::instance()->tokens().success);
    chip.resize(chip.sizeHint());
    QImage drawn(chip.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before its alpha is measured.
    drawn.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the image
    // and hide the pill's own alpha. At 14 % that is about 36 of 255.
    chip.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The pill behind is the tone at 14 % over nothing.
    EXPECT_NEAR(drawn.pixelColor(drawn.width() / 2, 2).alphaF(), 0.14, 0.02);
    {
        const LocaleScope chinese{QStringLiteral("zh")};
        EXPECT_EQ(SubmissionStatusChip(SubmissionStatus::approved).accessibleName(), QStringLiteral("已通过"));
    }
    // Every status with a timeline, in both themes, for INKVALE_SCREENSHOT_DIR.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        QWidget card;
        auto *column = new QVBoxLayout(&card);
        auto *chips = new QHBoxLayout;
        // Draft comes first on purpose of the last check in this loop: findChild returns the first
        // chip, whose tone must be the outline colour.
        for (const SubmissionStatus status : {SubmissionStatus::draft, SubmissionStatus::submitted, SubmissionStatus::reviewing,
                                              SubmissionStatus::revisionRequired, SubmissionStatus::approved,
                                              SubmissionStatus::rejected, SubmissionStatus::withdrawn,
                                              SubmissionStatus::resubmitted}) {
            chips->addWidget(new SubmissionStatusChip(status));
        }
        // The chips have no parent until this call hands them to the card, which then owns them
        // and lets findChild reach them.
        column->addLayout(chips);
        column->addWidget(new SubmissionNoteTimeline(
            itemWith(SubmissionStatus::revisionRequired, QStringLiteral("First submission."), std::nullopt,
                     QStringLiteral("Chapter two drags; cut the flashback."))));
        card.resize(card.sizeHint());
        card.show();
        screenshot(card, QStringLiteral("submission-chips-%1").arg(QString::fromLatin1(preset)));
        EXPECT_EQ(card.findChild<SubmissionStatusChip *>()->tone(), ThemeService::instance()->theme().scheme.outline);
    }
    // The service outlives the test, so the last preset would otherwise carry over into tests run
    // later in the same process.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
} // namespace inkvale::test
