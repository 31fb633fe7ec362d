// The chapter title sheet over a real chapter editor page, database and chapter files, with
// the fake back end answering title requests on 127.0.0.1.
#include "generation_sheet_rig.h"

#include "app/platform/app_tasks.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/ai/presentation/chapter_title_generation_sheet.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "shared/presentation/shared_range_slider.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

const QString longSummary = QString(130, QChar(u'雪'));

class TitleSheet {
public:
    explicit TitleSheet(const QString &title = QStringLiteral("One"), const QString &summary = longSummary,
                        const QString &body = QString()) {
        chapterId = rig.fixture.addChapter(title, body);
        rig.fixture.setSummary(chapterId, summary);
        // Stored as given, blank included.
        blockingWait(rig.fixture.database->execute(QStringLiteral("UPDATE story_chapters SET title = ? WHERE id = ?"),
                                                   {SqlValue(title), SqlValue(chapterId)}, TableUpdates()));
    }

    ChapterTitleGenerationSheet *open() {
        if (!rig.page) rig.openPage(chapterId);
        result = startDetached(showChapterTitleGenerationSheet(
            rig.page.get(), chapterId, rig.fixture.story, rig.fixture.work.id,
            [this](const QString &title) { applied << title; }, rig.services()));
        ChapterTitleGenerationSheet *found = rig.waitForSheet<ChapterTitleGenerationSheet>();
        EXPECT_TRUE(found && waitUntil([&] { return !found->isLoading(); }, 10000));
        return found;
    }
    ChapterTitleGenerationSheet *sheet() const { return rig.sheet<ChapterTitleGenerationSheet>(); }
    template <typename T = QAbstractButton> T *find(const QString &key) const { return keyed<T>(sheet(), key); }
    QPushButton *primary() const { return find<QPushButton>(QStringLiteral("chapter-title-toolbar-right")); }
    QPushButton *left() const { return find<QPushButton>(QStringLiteral("chapter-title-toolbar-left")); }
    void click(const QString &key) {
        QAbstractButton *button = find(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }
    void generate() {
        click(QStringLiteral("chapter-title-toolbar-right"));
        ASSERT_TRUE(waitUntil([&] { return sheet() && !sheet()->isGenerating(); }, 10000));
    }
    QString banner() const {
        auto *shown = find<AiStatusBanner>(QStringLiteral("chapter-title-error"));
        return shown ? shown->messageLabel()->text() : QString();
    }
    QStringList shownTitles() const {
        QStringList titles;
        for (int i = 0; auto *card = find<QWidget>(QStringLiteral("chapter-title-candidate-") + QString::number(i)); ++i)
            titles << keyed<QLabel>(card, QStringLiteral("chapter-title-candidate-title"))->text();
        return titles;
    }
    // The client retries a dropped connection, so a failure is offered more than once.
    void scriptJson(const Reply &reply, int times = 1) {
        rig.backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, QList<Reply>(times, reply));
    }

    GenerationSheetRig rig;
    QString chapterId;
    QStringList applied;
    std::shared_ptr<std::optional<std::optional<QString>>> result;
};

qint64 countRows(TitleSheet &s, const QString &status) {
    const auto rows = blockingWait(s.rig.fixture.database->select(
        QStringLiteral("SELECT id FROM story_suggestions WHERE kind = 'ai_generateChapterTitle' AND status = ?"),
        {SqlValue(status)}));
    return static_cast<qint64>(rows.size());
}

TEST(ChapterTitleSheet, DisplayTitlesKeepTheNumberingPrefixAndStylesHaveLabels) {
    const struct {
        const char *prefix;
        const char *title;
        const char *shown;
    } titles[] = {{"第十二章", "风起", "第十二章 风起"},
                  {"第十二章", "第十二章 风起", "第十二章 风起"},
                  {"第十二章", "  风起 ", "第十二章 风起"},
                  {"", "风起", "风起"}};
    for (const auto &row : titles)
        EXPECT_EQ(ChapterTitleGenerationSheet::displayTitle(u8(row.prefix), u8(row.title)), u8(row.shown)) << row.title;
    const struct {
        const char *style;
        const char *key;
    } styles[] = {{"poetic", "aiPromptTitleStylePoetic"}, {"plain", "aiPromptTitleStylePlain"},
                  {"suspense", "aiPromptTitleStyleSuspense"}, {"balanced", "aiPromptTitleStyleBalanced"},
                  {"", "aiPromptTitleStyleBalanced"}, {"mystery", "aiPromptTitleStyleBalanced"}};
    for (const auto &row : styles)
        EXPECT_EQ(ChapterTitleGenerationSheet::styleLabelKey(QString::fromLatin1(row.style)), QString::fromLatin1(row.key)) << row.style;
}

TEST(ChapterTitleSheet, PreflightNeedsASummaryOf120OrABodyOf300) {
    const struct {
        int summary;
        int body;
        bool allowed;
    } rows[] = {{119, 299, false}, {120, 0, true}, {0, 300, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.summary * 1000 + row.body);
        TitleSheet s(QStringLiteral("One"), QString(row.summary, QChar(u'雪')), QString(row.body, QChar(u'字')));
        s.open();
        EXPECT_EQ(s.find<QWidget>(QStringLiteral("chapter-title-preflight")) != nullptr, !row.allowed);
        EXPECT_EQ(s.primary()->isEnabled(), row.allowed);
        EXPECT_EQ(s.primary()->text(), msg("aiChapterTitleGenerate"));
    }
}

TEST(ChapterTitleSheet, TheLengthSliderShapesThisRequestOnly) {
    TitleSheet s(QStringLiteral("  "));
    s.open();
    EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-title-current-title"))->text(), QStringLiteral("—"));
    auto *slider = s.find<SharedRangeSlider>(QStringLiteral("chapter-title-length-range"));
    ASSERT_TRUE(slider);
    slider->moveStartTo(4);
    slider->moveEndTo(8);
    EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-title-length-value"))->text(), msg("aiChapterTitleLengthValue", {{"min", "4"}, {"max", "8"}}));
    s.generate();
    const FakeRequest request = s.rig.backEnd.last(QStringLiteral("POST"), fakeai::jsonPath);
    const QString system = json::toQString((*request.json)["messages"][0]["content"].get<std::string>());
    EXPECT_TRUE(system.contains(u8("每个标题 4-8 个字"))) << system.toStdString();
    AiPromptConfigStore store(s.rig.fixture.database);
    const ChapterTitleGenerationPreferences stored = blockingWait(store.loadChapterTitlePreferences());
    EXPECT_EQ(stored.minLength, 2);
    EXPECT_EQ(stored.maxLength, 12);
    AppSheetFrame::topmostIn(s.rig.page.get())->reject();
    ASSERT_TRUE(waitUntil([&] { return s.result->has_value(); }));
    s.open();
    EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-title-length-value"))->text(), msg("aiChapterTitleLengthValue", {{"min", "2"}, {"max", "12"}}));
}

TEST(ChapterTitleSheet, RegeneratingKeepsTheOldCandidatesUntilTheNewRunArrives) {
    TitleSheet s;
    s.open();
    s.generate();
    const QStringList first = s.shownTitles();
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(s.primary()->text(), msg("aiChapterTitleRegenerate"));
    EXPECT_EQ(s.find(QStringLiteral("chapter-title-apply-0"))->accessibleName(), msg("aiChapterTitleApply") + QLatin1Char(' ') + first.at(0));

    Reply failing = Reply::text(500, QByteArrayLiteral("<html>down</html>"), "text/html");
    failing.delayMs = 400;
    s.scriptJson(failing);
    s.click(QStringLiteral("chapter-title-toolbar-right"));
    EXPECT_EQ(s.shownTitles(), first);
    EXPECT_FALSE(s.find(QStringLiteral("chapter-title-apply-0"))->isEnabled());
    EXPECT_EQ(s.primary()->text(), msg("aiChapterTitleGenerating"));
    ASSERT_TRUE(waitUntil([&] { return !s.sheet()->isGenerating(); }));
    EXPECT_EQ(s.shownTitles(), first);
    EXPECT_TRUE(s.find(QStringLiteral("chapter-title-apply-0"))->isEnabled());
    EXPECT_EQ(s.rig.snackText(), msg("aiErrorRequestFailed"));

    s.generate();
    EXPECT_EQ(s.shownTitles().size(), 4);
    EXPECT_EQ(countRows(s, QStringLiteral("proposed")), 2);
}

TEST(ChapterTitleSheet, BackAndGenerateAgainStoresASecondProposal) {
    TitleSheet s;
    s.open();
    s.generate();
    s.click(QStringLiteral("chapter-title-result-back"));
    EXPECT_EQ(s.find<QWidget>(QStringLiteral("chapter-title-result")), nullptr);
    EXPECT_EQ(s.left()->text(), msg("cancel"));
    s.generate();
    EXPECT_EQ(countRows(s, QStringLiteral("proposed")), 2);
}

TEST(ChapterTitleSheet, FailuresShowTheirMessages) {
    const struct {
        const char *name;
        Reply reply;
        const char *key;
    } rows[] = {
        {"402 without code", Reply::text(402, QByteArray()), "aiInsufficientPoints"},
        {"upstream_timeout", Reply::json(504, Json{{"code", "upstream_timeout"}}), "aiErrorTimeout"},
        {"connection reset", Reply{.outcome = Reply::Outcome::reset}, "aiErrorRequestFailed"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TitleSheet s;
        s.scriptJson(row.reply, 3);
        s.open();
        s.generate();
        EXPECT_EQ(s.banner(), msg(row.key));
        EXPECT_EQ(s.find<QWidget>(QStringLiteral("chapter-title-result")), nullptr);
        EXPECT_TRUE(s.primary()->isEnabled());
    }
}

TEST(ChapterTitleSheet, SwitchedOffOrWithoutAServerNothingIsSent) {
    for (const bool switchedOff : {true, false}) {
        SCOPED_TRACE(switchedOff);
        TitleSheet s;
        if (switchedOff) s.rig.setAiEnabled(false);
        else s.rig.baseUrl.clear();
        s.open();
        auto *card = s.find<QWidget>(QStringLiteral("chapter-title-load-failed"));
        ASSERT_TRUE(card);
        const QString expected = switchedOff ? msg("aiPanelDisabled") : msg("aiErrorBackendNotConfigured");
        bool shown = false;
        for (QLabel *label : card->findChildren<QLabel *>()) shown |= label->text() == expected;
        EXPECT_TRUE(shown);
        EXPECT_FALSE(s.primary()->isEnabled());
        EXPECT_EQ(s.left()->text(), msg("cancel"));
        EXPECT_TRUE(s.rig.aiRequests().isEmpty());
    }
}

// Through the chapter editor: the summary sheet's title button opens the sheet, and the
// applied title reaches the editor and the chapter.
TEST(ChapterTitleSheet, ApplyingFromTheEditorWritesTheTitleOnceWithItsPrefix) {
    TitleSheet s(u8("第3章 旧名"));
    s.rig.openPage(s.chapterId);
    const std::shared_ptr<bool> summaryDone = startDetached(s.rig.page->openChapterSummarySheet());
    ChapterDetailSheet *detail = s.rig.waitForSheet<ChapterDetailSheet>();
    ASSERT_TRUE(detail);
    detail->findChild<QToolButton *>(QStringLiteral("chapter-detail-generate-title"))->click();
    ChapterTitleGenerationSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.sheet()) != nullptr && !sheet->isLoading(); }));
    s.generate();
    const QStringList shown = s.shownTitles();
    ASSERT_EQ(shown.size(), 4);
    for (const QString &title : shown) EXPECT_TRUE(title.startsWith(u8("第3章 "))) << title.toStdString();
    s.click(QStringLiteral("chapter-title-apply-0"));
    ASSERT_TRUE(waitUntil([&] { return !s.rig.sheetOpen(); }));
    EXPECT_EQ(s.rig.snackText(), msg("aiChapterTitleApplied"));
    const StoryChapter chapter = blockingWait(s.rig.fixture.story->getChapterOrThrow(s.chapterId));
    EXPECT_EQ(chapter.title, shown.at(0));
    ASSERT_TRUE(s.rig.page->content());
    ASSERT_TRUE(s.rig.page->content()->chapter());
    EXPECT_EQ(s.rig.page->content()->chapter()->title, shown.at(0));
    EXPECT_EQ(countRows(s, QStringLiteral("applied")), 1);
}

TEST(ChapterTitleSheet, OnAppliedIsCalledOnceAndTheSheetClosesWithTheTitle) {
    TitleSheet s;
    s.open();
    s.generate();
    const QString first = s.shownTitles().at(0);
    s.click(QStringLiteral("chapter-title-apply-0"));
    ASSERT_TRUE(waitUntil([&] { return s.result->has_value(); }));
    EXPECT_EQ(**s.result, std::optional<QString>(first));
    EXPECT_EQ(s.applied, QStringList{first});
}

} // namespace
