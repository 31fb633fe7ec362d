/*
 * Checks what the chapter analysis badge and hint show for five analysis states: wording by
 * locale, room taken in a layout, and colours. Each test builds snapshots by hand and reads the
 * result back from the widgets, from the style lookup or from grabbed pixels. Interface language
 * and theme are shared by the whole process, so they must be set before a widget is built, and the
 * fixture puts them back after each test.
 */
#include "ai_test_support.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/ai/presentation/chapter_analysis_status_badge.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The state is set directly and not worked out from the word count, so the caller keeps the two
// consistent. The default of 420 lies above the 100-word threshold quoted in the texts; a case for
// insufficient should pass less, such as 37.
ChapterAnalysisStatusSnapshot snapshotOf(ChapterAnalysisState state, qint64 words = 420,
                                         const QString &chapter = QStringLiteral("c1")) {
    ChapterAnalysisStatusSnapshot snapshot;
    snapshot.chapterId = chapter;
    snapshot.state = state;
    snapshot.wordCount = words;
    return snapshot;
}

class ChapterAnalysisStatusBadgeTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so no language or theme leaks into the next
    // one. _locale is destroyed only after this body has finished.
    ~ChapterAnalysisStatusBadgeTest() override {
        AppLanguage::setOverride(std::nullopt);
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }
    // The real message tables of that locale, as the interface language.
    void language(const char *locale) {
        // The previous scope ends before the next begins, so two never overlap when a test goes
        // from zh_TW to zh_Hant_HK.
        _locale.reset();
        _locale.emplace(QString::fromLatin1(locale));
    }
    // Kept in the fixture so that the scope outlives language() and lasts for the rest of the
    // test; empty in tests that choose no locale.
    std::optional<LocaleScope> _locale;
    static void theme(const char *preset) {
        // Starts from the defaults and not from the current state, so nothing set for one preset
        // carries over to the next.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
    }
};

} // namespace

TEST_F(ChapterAnalysisStatusBadgeTest, EveryStateReadsInChineseForAnyZhLocaleAndInEnglishOtherwise) {
    const struct {
        ChapterAnalysisState state;
        const char *zhLabel;
        const char *zhDetail;
        const char *zhHint;
        const char *enLabel;
        const char *enDetail;
        const char *enHint;
    } cases[] = {
        {ChapterAnalysisState::unanalyzed, "未分析", "当前章节还没有可复用的章分析结果。", "还没有章分析结果。", "Unanalyzed",
         "This chapter does not have a reusable analysis result yet.", "No chapter analysis result yet."},
        {ChapterAnalysisState::analyzed, "已分析", "当前章节已有匹配正文的章分析结果。", "", "Analyzed",
         "This chapter already has an analysis result matching the current text.", ""},
        {ChapterAnalysisState::stale, "已过期", "正文在上次分析后已经变更，建议重新分析。", "正文已变更，建议重新分析。", "Outdated",
         "The chapter text changed since the last analysis. Re-run analysis.",
         "Content changed since last analysis. Re-run suggested."},
        {ChapterAnalysisState::insufficient, "字数不足", "当前约 37 字，低于 100 字分析门槛。", "当前不足 100 字，可等正文更多后再分析。",
         "Too Short", "This chapter has about 37 words, below the 100-word analysis threshold.",
         "Below 100 words. Wait for more content before analyzing."},
        {ChapterAnalysisState::analyzing, "分析中", "当前章节正在分析中，请稍后查看结果。", "正在分析中，可稍后回来审核结果。",
         "Analyzing", "This chapter is currently being analyzed. Check back shortly.",
         "Analysis is running. Review the result in a moment."},
    };
    for (const char *locale : {"zh_TW", "zh_Hant_HK", "en_GB"}) {
        language(locale);
        // The first letter is enough for these three locales; adding another language that starts
        // with z would select the Chinese column by mistake.
        const bool chinese = locale[0] == 'z';
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.enLabel);
            // The count of 37 reappears in the insufficient detail text, which shows that the
            // number comes from the snapshot. The other four states get the same count and their
            // texts leave it out.
            const ChapterAnalysisStatusSnapshot snapshot = snapshotOf(c.state, 37);
            ChapterAnalysisStatusBadge badge(snapshot);
            const QString label = QString::fromUtf8(chinese ? c.zhLabel : c.enLabel);
            const QString detail = QString::fromUtf8(chinese ? c.zhDetail : c.enDetail);
            EXPECT_EQ(badge.labelWidget()->text(), label);
            EXPECT_EQ(badge.labelWidget()->textFormat(), Qt::PlainText);
            EXPECT_EQ(badge.toolTip(), detail);
            EXPECT_EQ(badge.accessibleName(), label);
            EXPECT_EQ(badge.accessibleDescription(), detail);
            EXPECT_EQ(ChapterAnalysisStatusStrings::of(&badge).hint(c.state), QString::fromUtf8(chinese ? c.zhHint : c.enHint));
            // create() is given no parent, so the test owns the result. Null is the expected
            // answer for analyzed; for the others the assertion must stop the test before the
            // pointer is used.
            std::unique_ptr<ChapterAnalysisStatusHint> hint(ChapterAnalysisStatusHint::create(snapshot));
            if (c.state == ChapterAnalysisState::analyzed) {
                EXPECT_EQ(hint, nullptr);
            } else {
                ASSERT_NE(hint, nullptr);
                EXPECT_EQ(hint->text(), QString::fromUtf8(chinese ? c.zhHint : c.enHint));
                EXPECT_EQ(hint->textFormat(), Qt::PlainText);
            }
        }
    }
}

TEST_F(ChapterAnalysisStatusBadgeTest, BadgesAreNamedByChapterAndAnAnalyzedHintTakesNoSpace) {
    QWidget card;
    // Installed on card, this layout makes card the parent of each widget added, so findChild can
    // reach them and card deletes them.
    auto *column = new QVBoxLayout(&card);
    auto *first = new ChapterAnalysisStatusBadge(snapshotOf(ChapterAnalysisState::stale, 420, QStringLiteral("a")));
    auto *second = new ChapterAnalysisStatusBadge(snapshotOf(ChapterAnalysisState::stale, 420, QStringLiteral("b")));
    column->addWidget(first);
    column->addWidget(second);
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("chapter-analysis-status-a")), first);
    EXPECT_EQ(card.findChild<QWidget *>(QStringLiteral("chapter-analysis-status-b")), second);

    // A child of a hidden window is never visible, so without this the isVisible check below would
    // pass for any hint.
    card.show();
    const int without = card.sizeHint().height();
    // Built through the constructor, not create(), so a widget does exist for analyzed and has to
    // keep itself out of the layout.
    auto *hint = new ChapterAnalysisStatusHint(snapshotOf(ChapterAnalysisState::analyzed));
    column->addWidget(hint);
    // Qt shows a child added to a visible parent through a queued call, so events must run before
    // visibility and height mean anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(card.sizeHint().height(), without);
    // The counter-check: a stale hint does raise the height, so the equality above is not just a
    // layout that ignores additions.
    column->addWidget(new ChapterAnalysisStatusHint(snapshotOf(ChapterAnalysisState::stale)));
    QCoreApplication::processEvents();
    EXPECT_GT(card.sizeHint().height(), without);
}

TEST_F(ChapterAnalysisStatusBadgeTest, ContainerRolesFallBackToTheirBaseRoles) {
    // No container role is set here, so the style has to fall back: analyzed takes secondary (40,
    // 50, 60) as its fill, and the same colour at alpha 0.30 as its border.
    AppColorScheme bare;
    bare.primary = QColor(10, 20, 30);
    bare.onPrimary = QColor(200, 210, 220);
    bare.secondary = QColor(40, 50, 60);
    bare.onSecondary = QColor(1, 2, 3);
    bare.tertiary = QColor(70, 80, 90);
    bare.onTertiary = QColor(4, 5, 6);
    bare.error = QColor(180, 20, 20);
    bare.onError = QColor(250, 250, 250);
    bare.surface = QColor(240, 240, 230);
    bare.outlineVariant = QColor(120, 120, 120);
    bare.onSurfaceVariant = QColor(60, 60, 60);
    // The colour is taken by value, so fading it leaves the scheme untouched.
    const auto faded = [](QColor color, double alpha) {
        color.setAlphaF(alpha);
        return color;
    };
    const struct {
        ChapterAnalysisState state;
        AnalysisBadgeStyle expected;
    } cases[] = {
        {ChapterAnalysisState::unanalyzed,
         {bare.surface, bare.outlineVariant, bare.onSurfaceVariant, QStringLiteral("assets/icon/chapter_analysis/analytics.svg")}},
        {ChapterAnalysisState::analyzed,
         {bare.secondary, faded(bare.secondary, 0.30), bare.onSecondary, QStringLiteral("assets/icon/chapter_analysis/verified.svg")}},
        {ChapterAnalysisState::stale,
         {bare.tertiary, faded(bare.tertiary, 0.30), bare.onTertiary, QStringLiteral("assets/icon/chapter_analysis/update.svg")}},
        {ChapterAnalysisState::insufficient,
         {bare.error, faded(bare.error, 0.22), bare.onError, QStringLiteral("assets/icon/chapter_analysis/short_text.svg")}},
        {ChapterAnalysisState::analyzing,
         {bare.primary, faded(bare.primary, 0.30), bare.onPrimary, QStringLiteral("assets/icon/chapter_analysis/hourglass_top.svg")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.state));
        const AnalysisBadgeStyle style = ChapterAnalysisStatusBadge::_styleFor(c.state, bare);
        EXPECT_EQ(style.background, c.expected.background);
        // rgba() packs each channel into 8 bits, so a faded alpha is compared at that precision
        // and not at QColor's finer internal one.
        EXPECT_EQ(style.border.rgba(), c.expected.border.rgba());
        EXPECT_EQ(style.foreground, c.expected.foreground);
        EXPECT_EQ(style.icon, c.expected.icon);
    }
}

// The pill is painted in the theme's container colour, and the icon is drawn in the label's.
TEST_F(ChapterAnalysisStatusBadgeTest, ThePillIsPaintedFromTheThemeInForce) {
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        theme(preset);
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        // Four states use a container role, while insufficient is filled with error itself.
        const struct {
            ChapterAnalysisState state;
            QColor fill;
        } cases[] = {
            {ChapterAnalysisState::unanalyzed, scheme.surfaceContainerHighest},
            {ChapterAnalysisState::analyzed, scheme.secondaryContainer},
            {ChapterAnalysisState::stale, scheme.tertiaryContainer},
            {ChapterAnalysisState::insufficient, scheme.error},
            {ChapterAnalysisState::analyzing, scheme.primaryContainer},
        };
        QWidget row;
        auto *layout = new QVBoxLayout(&row);
        QList<QColor> fills;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(preset) + " " + std::to_string(int(c.state)));
            // The state number serves as chapter id, which gives each badge in the row its own
            // object name.
            auto *badge = new ChapterAnalysisStatusBadge(snapshotOf(c.state, 37, QString::number(int(c.state))));
            layout->addWidget(badge);
            // The row is not shown yet, so its layout has not sized the badge; this gives it its
            // preferred size before it is grabbed.
            badge->adjustSize();
            const QImage image = badge->grab().toImage();
            // The sample has to land on plain fill, near the left edge at half height. Padding or
            // icon changes that put something else at x = 6 would break the comparison.
            const QColor painted = image.pixelColor(6, image.height() / 2);
            EXPECT_EQ(painted.rgb(), c.fill.rgb());
            EXPECT_FALSE(badge->iconWidget()->pixmap().isNull());
            fills << painted;
        }
        // The set drops duplicates, so two states sharing a fill would leave 4. This catches a
        // preset whose roles coincide, which the comparisons above would accept.
        EXPECT_EQ(QSet<QRgb>({fills[0].rgb(), fills[1].rgb(), fills[2].rgb(), fills[3].rgb(), fills[4].rgb()}).size(), 5);
        row.show();
        screenshot(row, QStringLiteral("chapter_analysis_badges_") + QString::fromLatin1(preset));
    }
}
