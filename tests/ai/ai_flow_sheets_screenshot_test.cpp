// Every sheet of the outline, node summary, chapter plan and whole-book flows over a host window,
// in the warm paper and night themes, in English and Chinese; saved as pictures when
// INKVALE_SCREENSHOT_DIR is set. Each picture is also checked for unnamed controls and cut labels.
#include "ladder_story_fixture.h"
#include "shared_kit_test_support.h"
#include "whole_book_run_fixture.h"

#include "app/app_appearance.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/rhythm_chapter_generation_flow.h"
#include "features/ai/presentation/rhythm_node_summary_flow.h"
#include "features/ai/presentation/rhythm_outline_generation_flow.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/story/data/story_workspace_repository.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace inkvale::test {
namespace {

using Variant = std::tuple<const char *, const char *>;

// Every visible button of the open sheets has a name, and no one-line label is wider than it is shown.
void expectNamedAndUncut(QWidget &window, const QString &name) {
    // Several sheets can be in the window at once; hidden ones are left out, since they are not in
    // the picture either.
    for (auto *frame : window.findChildren<AppSheetFrame *>()) {
        if (!frame->isVisible()) continue;
        for (QAbstractButton *button : frame->findChildren<QAbstractButton *>()) {
            // Asked relative to the sheet, so controls on a hidden page inside it are not held to
            // the rule.
            if (!button->isVisibleTo(frame)) continue;
            EXPECT_FALSE(button->accessibleName().trimmed().isEmpty())
                << name.toStdString() << ": " << button->objectName().toStdString() << " has no name";
        }
        for (QLabel *label : frame->findChildren<QLabel *>()) {
            // Wrapped, empty and picture labels have no single line of text to measure.
            if (!label->isVisibleTo(frame) || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
            // One pixel of slack: in a label 80 wide, text of 81 passes and text of 82 is reported
            // as cut.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width() + 1)
                << name.toStdString() << ": \"" << label->text().toStdString() << "\" is cut";
        }
    }
}

// Applies the theme and the language of the variant for as long as it lives.
class VariantScope {
public:
    explicit VariantScope(const Variant &variant)
        : _locale(QString::fromLatin1(std::get<1>(variant))),
          suffix(QString::fromLatin1(std::get<0>(variant)) + QLatin1Char('-') + QString::fromLatin1(std::get<1>(variant))) {
        // The theme service is one instance for the whole process, so a variant left applied would
        // colour the tests after it.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(std::get<0>(variant)), .background = AppBackgroundSpec::noBackground()}));
    }
    // Goes back to the defaults, not to whatever was applied before; the language follows when
    // _locale is destroyed.
    ~VariantScope() { ThemeService::instance()->apply(AppAppearanceState::defaults()); }

private:
    LocaleScope _locale;

public:
    const QString suffix;
};

// The host window of one variant: its sheets' pictures and their checks.
struct FlowShots {
    // The scope is complete before the window is shown, so everything is built in the variant's
    // theme and language.
    explicit FlowShots(const Variant &variant) : scope(variant) {
        window.resize(1200, 860);
        context = new QWidget(&window);
        window.show();
    }
    QPushButton *enabled(const QString &name, int timeoutMs = 20000) {
        QPushButton *found = nullptr;
        // The search is repeated at each poll because a sheet appears only after its flow has got
        // that far. The button must be enabled as well as visible, since click() does nothing on a
        // disabled one.
        waitUntil([&] { return (found = window.findChild<QPushButton *>(name)) && found->isVisible() && found->isEnabled(); },
                  timeoutMs);
        return found;
    }
    void shot(const QString &name) {
        // For example "outline-count" becomes "outline-count-warm_paper-en", so the variants do
        // not overwrite each other's pictures.
        const QString full = name + QLatin1Char('-') + scope.suffix;
        windowWithSheets(window, full);
        expectNamedAndUncut(window, full);
    }

    // Declared first and so destroyed last: the window is gone before the theme and language
    // change back.
    VariantScope scope;
    QWidget window;
    QWidget *context = nullptr;
};

const auto variants = ::testing::Values(Variant{"warm_paper", "en"}, Variant{"warm_paper", "zh"},
                                        Variant{"night_voyage", "en"}, Variant{"night_voyage", "zh"});

// GoogleTest allows only letters, digits and underscores in these names, hence "warm_paper_en" and
// not the hyphen used for pictures.
std::string variantName(const ::testing::TestParamInfo<Variant> &info) {
    return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
}

class RhythmFlowSheetsScreenshot : public LadderStoryTest, public ::testing::WithParamInterface<Variant> {
protected:
    RhythmFlowSheetsScreenshot() {
        // The fake back end belongs to the base class and is already built here, so its address is
        // known. The resolver is shared by the process and is cleared again in the destructor.
        AiPromptConfigStore::installBackendUrlResolver([url = backEnd.baseUrl()] { return url; });
    }
    ~RhythmFlowSheetsScreenshot() override { AiPromptConfigStore::installBackendUrlResolver({}); }


    FlowShots shots{GetParam()};
    // Must stay below shots, since members are initialised in the order of their declaration.
    QWidget *context = shots.context;
};

TEST_P(RhythmFlowSheetsScreenshot, EverySheetOfTheThreeRhythmFlows) {
    // Slows each analysis reply so that the progress sheet stays up long enough to be pictured.
    backEnd.ai().analysisDelayMs = 300;
    QString work = newWork(6);
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"林舟入城，旧案重提\" }"));
    // The flow runs detached while the test acts as the user. At each sheet it waits for the
    // button, takes the picture and only then clicks, because the click moves the flow on to the
    // next sheet.
    auto outline = startDetached(showRhythmOutlineGenerationFlow(context, AiAccess(reader()), {}, story.repository, work,
                                                                 outlineNode(work, QStringLiteral("起"))));
    QPushButton *generate = shots.enabled(QStringLiteral("rhythm-generate-confirm"));
    ASSERT_TRUE(generate);
    shots.shot(QStringLiteral("outline-count"));
    generate->click();
    QPushButton *apply = shots.enabled(QStringLiteral("rhythm-generate-review-apply"));
    ASSERT_TRUE(apply);
    shots.shot(QStringLiteral("outline-review"));
    apply->click();
    QPushButton *create = shots.enabled(QStringLiteral("rhythm-generate-final-create"));
    ASSERT_TRUE(create);
    shots.shot(QStringLiteral("outline-confirm"));
    create->click();
    // The flow has to finish before the next one opens, or sheets of both could be in one picture.
    ASSERT_TRUE(waitUntil([&] { return outline->has_value(); }));

    work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 = \"全书\" { stage \"起\" 1-3 { beat \"甲\" 1-3 } }"));
    auto summary = startDetached(showRhythmNodeSummaryFlow(context, AiAccess(reader()), {}, story.repository, work,
                                                           outlineNode(work, QStringLiteral("甲"))));
    QPushButton *start = shots.enabled(QStringLiteral("rhythm-summary-start"));
    ASSERT_TRUE(start);
    shots.shot(QStringLiteral("summary-preview"));
    start->click();
    // Cancel is only a sign that the progress sheet is up; it is not clicked, and the flow goes on
    // to its result by itself.
    ASSERT_TRUE(shots.enabled(QStringLiteral("rhythm-summary-progress-cancel")));
    shots.shot(QStringLiteral("summary-progress"));
    QPushButton *done = shots.enabled(QStringLiteral("rhythm-summary-result-done"));
    ASSERT_TRUE(done);
    shots.shot(QStringLiteral("summary-result"));
    done->click();
    ASSERT_TRUE(waitUntil([&] { return summary->has_value(); }));

    work = newWork(2);
    writeTree(work, QStringLiteral("book 1-4 = \"全书\" { stage \"起\" 1-4 = \"开端\" { beat \"甲\" 1-4 = \"林舟入城\" } }"));
    // This flow takes two nodes: the beat to plan for and the stage above it.
    auto chapters = startDetached(showRhythmChapterGenerationFlow(context, AiAccess(reader()), {}, story.repository, work,
                                                                  outlineNode(work, QStringLiteral("甲")),
                                                                  outlineNode(work, QStringLiteral("起"))));
    // The pointers of the first flow are assigned anew, as its buttons went with its sheets.
    generate = shots.enabled(QStringLiteral("rhythm-chapter-generate"));
    ASSERT_TRUE(generate);
    shots.shot(QStringLiteral("chapter-count"));
    generate->click();
    apply = shots.enabled(QStringLiteral("rhythm-chapter-review-apply"));
    ASSERT_TRUE(apply);
    shots.shot(QStringLiteral("chapter-review"));
    apply->click();
    QPushButton *write = shots.enabled(QStringLiteral("rhythm-chapter-final-write"));
    ASSERT_TRUE(write);
    shots.shot(QStringLiteral("chapter-confirm"));
    write->click();
    ASSERT_TRUE(waitUntil([&] { return chapters->has_value(); }));
}

// The chosen count reads as chosen in every theme: its chip is filled, the others are not.
TEST_P(RhythmFlowSheetsScreenshot, TheChosenCountStandsOut) {
    const QString work = newWork(6);
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"开端\" }"));
    auto outline = startDetached(showRhythmOutlineGenerationFlow(context, AiAccess(reader()), {}, story.repository, work,
                                                                 outlineNode(work, QStringLiteral("起"))));
    ASSERT_TRUE(shots.enabled(QStringLiteral("rhythm-generate-confirm")));
    const QImage image = windowWithSheets(shots.window, QString());
    const auto fill = [&](int count) {
        auto *chip = shots.window.findChild<QPushButton *>(QStringLiteral("rhythm-generate-count-%1").arg(count));
        // A point near the left edge at half height, where the chip shows its fill and not its
        // centred number, mapped to the window because the picture is of the whole window.
        return image.pixelColor(chip->mapTo(&shots.window, QPoint(8, chip->height() / 2)));
    };
    // Three is the count chosen when the sheet opens; the test does not click a chip.
    EXPECT_TRUE(shots.window.findChild<QPushButton *>(QStringLiteral("rhythm-generate-count-3"))->isChecked());
    EXPECT_NE(fill(3), fill(2)) << fill(3).name().toStdString();
    // Two chips that are not chosen look the same, so the difference above comes from the choice
    // and not from the position.
    EXPECT_EQ(fill(1), fill(2));
    // Cancelling ends the flow inside the test, before the fixture it uses is taken down.
    shots.window.findChild<QPushButton *>(QStringLiteral("rhythm-generate-cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return outline->has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(Variants, RhythmFlowSheetsScreenshot, variants, variantName);

class WholeBookSheetsScreenshot : public WholeBookRunFixture, public ::testing::WithParamInterface<Variant> {
protected:
    WholeBookSheetsScreenshot() {
        AiPromptConfigStore::installBackendUrlResolver([url = backEnd.baseUrl()] { return url; });
        // Uses the fixture's own database and repository, so the flow sees the book that the test
        // makes.
        workspace = std::make_shared<StoryWorkspaceRepository>(story.database, story.repository);
    }
    ~WholeBookSheetsScreenshot() override { AiPromptConfigStore::installBackendUrlResolver({}); }

    std::shared_ptr<bool> open() {
        AiAccessTokenReader reader = [this]() -> QCoro::Task<std::optional<QString>> {
            // The token is read at each request, not when the flow opens.
            co_return std::optional<QString>(token);
        };
        // The flow has no result, so the handle is a plain flag that turns true at the end.
        return startDetached(showWholeBookAnalysisFlow(AiAccess(reader), shots.context, workspace, work));
    }

    FlowShots shots{GetParam()};
    std::shared_ptr<StoryWorkspaceRepository> workspace;
};

TEST_P(WholeBookSheetsScreenshot, PreviewProgressUnfinishedAndResult) {
    // Twelve chapters, one without a summary: the title line ends in "…" and a warning shows.
    makeBook(12, {4});
    // The delay also leaves requests still to come when pause is clicked, so the run really ends
    // unfinished.
    backEnd.ai().analysisDelayMs = 300;
    auto done = open();
    QPushButton *start = shots.enabled(QStringLiteral("whole-book-preflight-start"));
    ASSERT_TRUE(start);
    shots.shot(QStringLiteral("book-preview"));
    start->click();
    QPushButton *pause = shots.enabled(QStringLiteral("whole-book-progress-pause"));
    ASSERT_TRUE(pause);
    // Waits for two requests so that the picture shows a run under way.
    ASSERT_TRUE(waitUntil([&] { return analysisRequests().size() >= 2; }, 10000));
    shots.shot(QStringLiteral("book-progress"));
    pause->click();
    // A paused run closes through the same button name as a finished one; here it appears only
    // once the pause has taken effect.
    QPushButton *closePaused = shots.enabled(QStringLiteral("whole-book-result-close"), 30000);
    ASSERT_TRUE(closePaused);
    shots.shot(QStringLiteral("book-paused"));
    closePaused->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    // Opened again on the same work, the flow finds the paused run and offers to resume it.
    done = open();
    QPushButton *resume = shots.enabled(QStringLiteral("whole-book-unfinished-resume"));
    ASSERT_TRUE(resume);
    shots.shot(QStringLiteral("book-unfinished"));
    resume->click();
    // Given the longest wait, since all that is left of the run happens before this button shows.
    QPushButton *close = shots.enabled(QStringLiteral("whole-book-result-close"), 60000);
    ASSERT_TRUE(close);
    shots.shot(QStringLiteral("book-result"));
    close->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
}

INSTANTIATE_TEST_SUITE_P(Variants, WholeBookSheetsScreenshot, variants, variantName);

} // namespace
} // namespace inkvale::test
