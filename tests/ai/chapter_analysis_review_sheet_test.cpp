// The chapter analysis review on a real story database with the real suggestion engine, in a
// real host window.
#include "adoption_story_fixture.h"
#include "ai_test_support.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/presentation/chapter_analysis_review_sheet.h"
#include "features/story/data/story_suggestion_draft.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Action = ChapterAnalysisReviewSheet::Action;
using Calls = QList<QPair<QString, QString>>;

// Plain literals hold UTF-8 bytes, so the Chinese texts must go through this and not through a
// Latin-1 conversion.
QString utf8Text(const char *bytes) { return QString::fromUtf8(bytes); }

// Drives the review as a user would. propose() stores a suggestion, open() starts the dialog on a
// list of ids, loaded() waits for its cards, and finishWithDone() closes it and waits for the
// reports to end. The tests then compare three places: the stored status, what the card shows, and
// the chapters reported in calls.
class ChapterAnalysisReviewDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        language("en");
        host.resize(1100, 950);
        // The sheet opens inside this window, and both dialog() and the visibility checks need a
        // window that is shown.
        host.show();
    }
    // A test stopped by a fatal check may leave its sheet open. The sheets are rejected and their
    // events processed while the host and the story still exist.
    void TearDown() override {
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&host)) open->reject();
        QCoreApplication::processEvents();
        _locale.reset();
    }
    // The real message tables in that language, as the interface language.
    void language(const char *locale) {
        // The old scope ends before the next begins, so two are never alive at once.
        _locale.reset();
        _locale.emplace(QString::fromLatin1(locale));
    }

    // A suggestion of the given chapter (none: of no chapter), bound to that chapter's text.
    QString propose(const Json &payload, const std::optional<QString> &chapter, const std::optional<QString> &target = {}) {
        StorySuggestionDraft draft;
        draft.workId = story.work;
        draft.chapterId = chapter;
        draft.kind = QStringLiteral("ai_analyzeChapter");
        // The target type is "block" for every suggestion made here, whatever its mode; a test
        // that needs another type fills in its own draft.
        draft.targetType = QStringLiteral("block");
        draft.targetId = target;
        draft.payload = payload;
        // Ties the suggestion to the chapter's text as it is now. Without a chapter there is no
        // text to compare, so the hash stays unset.
        if (chapter) draft.sourceContentHash = story.story.contentHash(*chapter);
        return blockingWait(story.story.repository->createSuggestion(draft)).id;
    }
    Json event(const char *title) const {
        return Json{{"mode", "block_create"}, {"blockKind", "event"}, {"title", title}, {"summary", "码头上的事"}};
    }
    // A payload that only comments on the pacing. Once accepted, its card offers Reject but no
    // Apply button.
    static Json note() { return Json{{"mode", "rhythm_assessment"}, {"currentPhase", "铺垫"}, {"pacingFeedback", "稍慢"}}; }

    // Starts the dialog without waiting for it. The returned flag turns true when the whole dialog
    // call has ended, reports included, and it is shared, so it can be read after the sheet is
    // gone.
    std::shared_ptr<bool> open(const QStringList &ids) {
        // The parameters are taken by value because a coroutine keeps them in its own frame;
        // references could dangle once it is suspended.
        ChapterAnalysisAppliedCallback report = [this](QString work, QString chapter) -> QCoro::Task<> {
            // Recorded before the possible throw, so a failing report shows up in calls as well.
            calls << qMakePair(work, chapter);
            if (chapter == failingChapter) throw AppException(QStringLiteral("boom"), QStringLiteral("outline failed"));
            co_return;
        };
        return startDetached(showChapterAnalysisReviewDialog(&host, report, story.story.repository, ids));
    }
    ChapterAnalysisReviewSheet *dialog() const {
        // A closed sheet can remain a child of the host for a while, so only a visible one counts
        // as the current dialog.
        for (auto *found : host.findChildren<ChapterAnalysisReviewSheet *>()) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    ChapterAnalysisReviewSheet *loaded() {
        // Waits for the sheet to appear as well as for its rows to load. The check is not fatal
        // and the result may be null, which is why tests assert on it before use.
        EXPECT_TRUE(waitUntil([&] { return dialog() && !dialog()->loading(); }));
        return dialog();
    }
    // Runs the action directly and waits for it to end. It does not go through a button, so it
    // also works where the card offers none. The dialog has to be open.
    void act(const QString &id, Action action) { blockingWait(dialog()->_runAction(id, action)); }
    // Reads the stored row, whereas chip() reads the label on the card; comparing both shows that
    // the two agree.
    QString status(const QString &id) { return story.status(id); }
    QString chip(const QString &id) const {
        QWidget *card = dialog()->card(id);
        auto *label = card ? card->findChild<QLabel *>(QStringLiteral("reviewStatus")) : nullptr;
        // A missing card gives a marker text rather than a crash, so the failed comparison says
        // what was wrong.
        return label ? label->text() : QStringLiteral("<no card>");
    }
    QStringList buttons(const QString &id) const {
        QStringList texts;
        QWidget *card = dialog()->card(id);
        if (!card) return {QStringLiteral("<no card>")};
        for (QPushButton *button : card->findChildren<QPushButton *>()) {
            // isHidden() is about the button itself, while isVisible() would also depend on its
            // parents being shown.
            if (!button->isHidden()) texts << button->text();
        }
        return texts;
    }
    // False means the dialog call did not end within the wait, for example because a report never
    // came back.
    bool finishWithDone(const std::shared_ptr<bool> &done) {
        dialog()->doneButton()->click();
        return waitUntil([&] { return *done; });
    }

    // Declared before the host, so it is destroyed after it: sheets still inside the window go
    // away while their repository exists.
    AdoptionStory story;
    QWidget host;
    Calls calls;
    // The chapter whose report throws; a test sets it before opening the dialog.
    QString failingChapter;
    std::optional<LocaleScope> _locale;
};

} // namespace

// Builds the preview data for one suggestion per payload mode and compares it field by field,
// without opening a sheet.
TEST_F(ChapterAnalysisReviewDialogTest, PreviewsFollowThePayloadMode) {
    // Gives the chapter an existing summary, so the chapter_meta row has a current side to compare
    // with.
    story.story.exec(QStringLiteral("UPDATE story_chapters SET summary = '旧的概述' WHERE id = ?"), {SqlValue(story.chapter)});
    // Headings use the trimmed title while the proposed title keeps its spaces: " 码头风波 " is headed
    // "Event: 码头风波". Modes without a case of their own, and a missing mode, get a general title
    // and tag rather than the stored id.
    const struct {
        const char *name;
        // Rows alternate between Chinese and English, so the labels are seen to follow the
        // interface language.
        bool chinese;
        // For a new block, known keys get a label and others show the key itself, as with weight.
        // Blank strings and lists of blanks are dropped, so participantNames keeps only 林舟. Zero
        // is a value: powerValue 0 is shown as "0", while the empty aboveName disappears. In the
        // relationship review the outer primaryCharacterName wins over the candidate's, but for
        // importance the candidate's "high" wins over the outer "low".
        Json payload;
        // Set only for the two updates of the lead character. The current title 林舟 and summary 船医
        // are read from that block; a creation has no current side.
        std::optional<QString> target;
        // Filled by position: heading, tags, current and proposed title, current and proposed
        // summary, then details. Chapter and relationship modes keep a detail row even when its
        // value is missing, so tones given as plain text leaves an empty 情感基调 row; block modes
        // leave such rows out.
        AnalysisSuggestionPreview expected;
    } cases[] = {
        {"chapter_meta",
         true,
         aiJson(R"({"mode": "chapter_meta", "summary": "新的概述", "purposes": [" 立人设 ", "", 3], "tones": "悬疑",
                    "emotionalCurve": "先抑后扬"})"),
         std::nullopt,
         {utf8Text("章节概述更新"),
          {utf8Text("章节")},
          {},
          {},
          utf8Text("旧的概述"),
          utf8Text("新的概述"),
          {{utf8Text("叙事目的"), utf8Text("立人设 / 3")},
           {utf8Text("情感基调"), {}},
           {utf8Text("情绪曲线"), utf8Text("先抑后扬")},
           {utf8Text("章末钩子"), {}}}}},
        {"block_create",
         false,
         aiJson(R"({"mode": "block_create", "blockKind": "event", "title": " 码头风波 ", "summary": "船靠岸",
                    "payload": {"sourceType": "ai", "participantNames": ["林舟", " ", ""], "blank": [" "], "empty": "",
                                "weight": 3, "secret": true, "consequence": " 欠债 "},
                    "evidence": {"excerptSummary": "林舟推开木门"}})"),
         std::nullopt,
         {utf8Text("Event: 码头风波"),
          {QStringLiteral("Create"), QStringLiteral("Event")},
          {},
          utf8Text(" 码头风波 "),
          {},
          utf8Text("船靠岸"),
          {{QStringLiteral("Participants"), utf8Text("林舟")},
           {QStringLiteral("weight"), QStringLiteral("3")},
           {QStringLiteral("secret"), QStringLiteral("true")},
           {QStringLiteral("Consequence"), utf8Text("欠债")},
           {QStringLiteral("Source Evidence"), utf8Text("林舟推开木门")}}}},
        {"block_update of the lead, untitled",
         true,
         aiJson(R"({"mode": "block_update", "blockKind": "character", "title": " ", "summary": "受伤的船医",
                    "payload": {"roleTier": "lead", "aliases": []}})"),
         story.leadCharacter,
         {utf8Text("角色：暂无"),
          {utf8Text("更新"), utf8Text("角色")},
          utf8Text("林舟"),
          utf8Text(" "),
          utf8Text("船医"),
          utf8Text("受伤的船医"),
          {{utf8Text("角色层级"), QStringLiteral("lead")}}}},
        {"character_block_update reads like a block update",
         true,
         aiJson(
             R"({"mode": "character_block_update", "blockKind": "character", "title": "林舟", "summary": "受伤的船医"})"),
         story.leadCharacter,
         {utf8Text("角色：林舟"),
          {utf8Text("更新"), utf8Text("角色")},
          utf8Text("林舟"),
          utf8Text("林舟"),
          utf8Text("船医"),
          utf8Text("受伤的船医"),
          {}}},
        {"character_block_create shows the proposed character",
         false,
         aiJson(
             R"({"mode": "character_block_create", "blockKind": "character", "title": "沈雁", "summary": "同行的人"})"),
         std::nullopt,
         {utf8Text("Character: 沈雁"),
          {QStringLiteral("Create"), QStringLiteral("Character")},
          {},
          utf8Text("沈雁"),
          {},
          utf8Text("同行的人"),
          {}}},
        {"relationship_review without title",
         true,
         aiJson(R"({"mode": "relationship_review", "primaryCharacterName": "林舟", "importance": "low",
                    "bondEventCandidate": {"primaryCharacterName": "别人", "secondaryCharacterName": "沈雁",
                                           "eventType": "reunion", "importance": "high", "impact": "更亲近"},
                    "rhythmNodeTitle": " 归港 ", "rhythmChapterRange": " ", "rhythmReason": "旧友重逢", "summary": "重逢",
                    "evidence": {"excerptSummary": "沈雁站在码头"}})"),
         std::nullopt,
         {utf8Text("林舟 - 沈雁 关系事件"),
          {utf8Text("关系大事件候选"), QStringLiteral("reunion")},
          {},
          {},
          {},
          utf8Text("重逢"),
          {{utf8Text("主角"), utf8Text("林舟")},
           {utf8Text("关键次主角"), utf8Text("沈雁")},
           {utf8Text("小节奏锚点"), utf8Text("归港")},
           {utf8Text("重要性"), QStringLiteral("high")},
           {utf8Text("触发依据"), utf8Text("旧友重逢")},
           {utf8Text("关系影响"), utf8Text("更亲近")},
           {utf8Text("正文依据"), utf8Text("沈雁站在码头")}}}},
        {"relationship_review with title",
         false,
         aiJson(R"({"mode": "relationship_review", "title": " 背叛之夜 ", "eventType": "betrayal"})"),
         std::nullopt,
         {utf8Text("背叛之夜"),
          {QStringLiteral("Relationship Event Candidate"), QStringLiteral("Betrayal")},
          {},
          {},
          {},
          {},
          {{QStringLiteral("Primary Character"), {}},
           {QStringLiteral("Key Secondary Lead"), {}},
           {QStringLiteral("Minor Rhythm Anchor"), {}},
           {QStringLiteral("Importance"), {}},
           {QStringLiteral("Rhythm Trigger"), {}},
           {QStringLiteral("Relationship Impact"), {}},
           {QStringLiteral("Evidence"), {}}}}},
        {"rhythm_assessment",
         false,
         note(),
         std::nullopt,
         {QStringLiteral("Rhythm Assessment"),
          {QStringLiteral("Review Note")},
          {},
          {},
          {},
          {},
          {{QStringLiteral("Current Phase"), utf8Text("铺垫")}, {QStringLiteral("Pacing Feedback"), utf8Text("稍慢")}}}},
        {"chapter_analysis_review_note",
         true,
         aiJson(R"({"mode": "chapter_analysis_review_note", "candidateType": "foreshadowing", "summary": "铜铃",
                    "evidence": {"excerptSummary": "铜铃终于响了"}})"),
         std::nullopt,
         {utf8Text("分析候选：伏笔"),
          {utf8Text("待审候选")},
          {},
          {},
          {},
          utf8Text("铜铃"),
          {{utf8Text("正文证据"), utf8Text("铜铃终于响了")}}}},
        {"analysis",
         true,
         aiJson(R"({"mode": "analysis", "rawText": "原文"})"),
         std::nullopt,
         {utf8Text("分析结果"), {utf8Text("原始分析")}, {}, {}, {}, utf8Text("原文"), {}}},
        {"faction_create shows the faction's name and text",
         false,
         aiJson(R"({"mode": "faction_create", "blockKind": "world_rule", "category": "faction", "title": "盐帮",
                    "summary": "把持码头的帮会", "regionName": "雾港", "alignment": "unknown", "influence": 70,
                    "evidence": {"excerptSummary": "盐帮守着码头"}})"),
         std::nullopt,
         {utf8Text("Faction: 盐帮"),
          {QStringLiteral("Create"), QStringLiteral("Faction")},
          {},
          utf8Text("盐帮"),
          {},
          utf8Text("把持码头的帮会"),
          {{QStringLiteral("Region"), utf8Text("雾港")},
           {QStringLiteral("Influence"), QStringLiteral("70")},
           {QStringLiteral("Source Evidence"), utf8Text("盐帮守着码头")}}}},
        {"power_stage_create shows the level's name and text",
         true,
         aiJson(
             R"({"mode": "power_stage_create", "title": "筑基", "summary": "打下根基", "belowName": "炼气", "aboveName": "",
                    "powerValue": 0})"),
         std::nullopt,
         {utf8Text("境界：筑基"),
          {utf8Text("新增"), utf8Text("境界")},
          {},
          utf8Text("筑基"),
          {},
          utf8Text("打下根基"),
          {{utf8Text("下一级"), utf8Text("炼气")}, {utf8Text("战力值"), QStringLiteral("0")}}}},
        {"an unhandled mode is tagged without its stored id",
         false,
         aiJson(R"({"mode": "something_new"})"),
         std::nullopt,
         {QStringLiteral("Analysis Result"), {QStringLiteral("Analysis candidate")}, {}, {}, {}, {}, {}}},
        {"a review note of an unknown type is titled without its stored id",
         false,
         aiJson(R"({"mode": "chapter_analysis_review_note", "candidateType": "brand_new_kind", "summary": "x"})"),
         std::nullopt,
         {QStringLiteral("Analysis candidate"),
          {QStringLiteral("Review Candidate")},
          {},
          {},
          {},
          QStringLiteral("x"),
          {{QStringLiteral("Source Evidence"), {}}}}},
        {"a place or faction note names its kind",
         false,
         aiJson(
             R"({"mode": "chapter_analysis_review_note", "candidateType": "world_place_or_faction", "summary": "x"})"),
         std::nullopt,
         {QStringLiteral("Analysis candidate: Place or faction"),
          {QStringLiteral("Review Candidate")},
          {},
          {},
          {},
          QStringLiteral("x"),
          {{QStringLiteral("Source Evidence"), {}}}}},
        {"no mode",
         false,
         Json::object(),
         std::nullopt,
         {QStringLiteral("Analysis Result"), {QStringLiteral("Analysis candidate")}, {}, {}, {}, {}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the strings are fetched below, since they are read for the language
        // set at that moment.
        language(c.chinese ? "zh" : "en");
        // The payload goes through the database first, so the preview works on a stored row just
        // as the sheet does.
        const QString id = propose(c.payload, story.chapter, c.target);
        const StorySuggestion row = blockingWait(story.story.repository->getSuggestionOrThrow(id));
        const AnalysisSuggestionPreview preview =
            blockingWait(_buildPreview(story.story.repository, row, ChapterAnalysisReviewStrings::of(nullptr)));
        EXPECT_EQ(preview.heading, c.expected.heading);
        EXPECT_EQ(preview.tags, c.expected.tags);
        EXPECT_EQ(preview.currentTitle, c.expected.currentTitle);
        EXPECT_EQ(preview.proposedTitle, c.expected.proposedTitle);
        EXPECT_EQ(preview.currentSummary, c.expected.currentSummary);
        EXPECT_EQ(preview.proposedSummary, c.expected.proposedSummary);
        EXPECT_EQ(preview.details, c.expected.details);
    }
}

TEST_F(ChapterAnalysisReviewDialogTest, CardsShowTheComparisonsWithPlaceholdersAsPlainText) {
    language("zh");
    // The title is markup on purpose: it has to appear letter by letter.
    const QString created = propose(event("<img src=\"file:///etc/hostname\">"), story.chapter);
    const auto done = open({created});
    ChapterAnalysisReviewSheet *review = loaded();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->titleLabel()->text(), utf8Text("章节分析建议（1）"));
    QWidget *card = review->card(created);
    ASSERT_NE(card, nullptr);
    // Collects the text of every label on the card, so the checks below do not depend on where a
    // text is placed.
    QStringList texts;
    for (QLabel *label : card->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        texts << label->text();
    }
    // Title and summary panels: the block does not exist yet, so both current sides are empty.
    EXPECT_EQ(texts.count(utf8Text("暂无")), 2);
    // Compared with the exact title, so neither escaping nor interpreting the tag would pass.
    EXPECT_TRUE(texts.contains(QStringLiteral("<img src=\"file:///etc/hostname\">")));
    EXPECT_TRUE(texts.contains(utf8Text("码头上的事")));
    EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("reviewTitleComparison")), nullptr);
    // This payload has nothing beyond kind, title and summary, so no details area is built.
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("reviewDetails")), nullptr);
    // A suggestion nobody has decided on yet offers accept and reject; apply comes only after
    // accepting.
    EXPECT_EQ(buttons(created), (QStringList{utf8Text("接受"), utf8Text("拒绝")}));
    screenshot(host, QStringLiteral("chapter_analysis_review_zh"));
    EXPECT_TRUE(finishWithDone(done));
}

TEST_F(ChapterAnalysisReviewDialogTest, EachCardMovesThroughItsOwnButtons) {
    const QString created = propose(event("码头风波"), story.chapter);
    const QString assessment = propose(note(), story.chapter);
    const QString stale = propose(event("落水"), story.chapter);
    // Accepted in advance, so the card starts out with an Apply button that is going to fail.
    blockingWait(story.story.repository->acceptSuggestion(stale));
    // Changes the stored hash of this one row. Editing the chapter would touch the text that the
    // other two suggestions are bound to as well.
    story.story.exec(QStringLiteral("UPDATE story_suggestions SET context_hash = '00000000' WHERE id = ?"), {SqlValue(stale)});
    const auto done = open({created, assessment, stale});
    ChapterAnalysisReviewSheet *review = loaded();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->titleLabel()->text(), QStringLiteral("Chapter Analysis Suggestions (3)"));
    EXPECT_EQ(buttons(stale), (QStringList{QStringLiteral("Apply"), QStringLiteral("Reject")}));

    // The order matters: the second step applies what the first has accepted. An applied card has
    // no buttons left, and an accepted note offers only Reject.
    const struct {
        const char *name;
        QString id;
        Action action;
        QString status;
        QString chip;
        QStringList buttons;
    } steps[] = {
        {"accept", created, Action::accept, QStringLiteral("accepted"), QStringLiteral("Accepted"),
         {QStringLiteral("Apply"), QStringLiteral("Reject")}},
        {"apply", created, Action::apply, QStringLiteral("applied"), QStringLiteral("Applied"), {}},
        {"accept a read-only note", assessment, Action::accept, QStringLiteral("accepted"), QStringLiteral("Accepted"),
         {QStringLiteral("Reject")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // The button is looked up again for each step, because a card is rebuilt when its state
        // changes and an earlier pointer could be gone.
        review->button(step.id, step.action)->click();
        // First the stored result, then the card: waiting for both avoids reading a chip that has
        // not been redrawn yet.
        ASSERT_TRUE(waitUntil([&] { return review->busyIds().isEmpty() && status(step.id) == step.status; }));
        ASSERT_TRUE(waitUntil([&] { return chip(step.id) == step.chip; }));
        EXPECT_EQ(buttons(step.id), step.buttons);
        EXPECT_FALSE(review->errorText());
    }
    screenshot(host, QStringLiteral("chapter_analysis_review_accepted_note"));

    review->button(stale, Action::apply)->click();
    // The stored status cannot signal the end here, since a refused apply leaves it unchanged; the
    // message is the sign to wait for.
    ASSERT_TRUE(waitUntil([&] { return review->errorText().has_value(); }));
    EXPECT_EQ(*review->errorText(),
              QStringLiteral("This suggestion was not changed. The text behind this suggestion has changed; generate it again."));
    auto *box = review->findChild<QLabel *>(QStringLiteral("reviewError"));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), *review->errorText());
    // A failed apply leaves the row accepted and the button enabled, so the user can try again.
    EXPECT_EQ(status(stale), QStringLiteral("accepted"));
    EXPECT_EQ(chip(stale), QStringLiteral("Accepted"));
    EXPECT_TRUE(review->button(stale, Action::apply)->isEnabled());
    screenshot(host, QStringLiteral("chapter_analysis_review_error"));

    // The next action clears the message; a rejection takes every button away.
    review->button(assessment, Action::reject)->click();
    // Checked right after the click with no event processing between, so the message goes away
    // when the action starts and not when it ends.
    EXPECT_FALSE(review->errorText());
    ASSERT_TRUE(waitUntil([&] { return chip(assessment) == QStringLiteral("Rejected"); }));
    EXPECT_TRUE(buttons(assessment).isEmpty());
    EXPECT_EQ(status(assessment), QStringLiteral("rejected"));

    EXPECT_TRUE(finishWithDone(done));
    // Only the event was applied; the note was rejected and the stale one refused. The chapter is
    // therefore reported once.
    EXPECT_EQ(calls, (Calls{{story.work, story.chapter}}));
}

// A card built again for its new state keeps its place for the keyboard and a screen reader:
// Tab goes through the cards as they are shown, then to "Done", and an action pressed from the
// keyboard leaves it on its card.
TEST_F(ChapterAnalysisReviewDialogTest, ACardThatChangesStateKeepsItsPlaceInTheReadingOrder) {
    // Three undecided suggestions; the middle one is changed, so there are cards before and after
    // it whose place in the tab order could be disturbed.
    const QStringList ids = {propose(event("码头风波"), story.chapter), propose(event("落水"), story.chapter),
                             propose(event("夜航"), story.chapter)};
    const auto done = open(ids);
    ChapterAnalysisReviewSheet *review = loaded();
    ASSERT_NE(review, nullptr);
    host.activateWindow();
    // Keyboard focus is only meaningful in the active window, so the test stops here if the window
    // never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    QPushButton *accept = review->button(ids[1], Action::accept);
    ASSERT_TRUE(accept);
    accept->setFocus(Qt::TabFocusReason);
    // Space presses the focused button, as a keyboard user would; a click() call would not go
    // through the keyboard path.
    QTest::keyClick(accept, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return review->busyIds().isEmpty() && chip(ids[1]) == QStringLiteral("Accepted"); }));
    // The Accept button no longer applies in the new state, so focus has to move to something else
    // on the same card instead of falling out of it.
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && review->card(ids[1])->isAncestorOf(focus))
        << "the keyboard left the card for " << (focus ? focus->objectName().toStdString() : "nothing");

    // The buttons in the order they are shown, top to bottom and left to right.
    QList<QPushButton *> shown;
    for (const QString &id : ids) {
        QList<QPushButton *> row;
        for (const Action action : {Action::accept, Action::apply, Action::reject}) {
            // A card may have no button for an action or keep it hidden; neither is part of what
            // the user sees.
            if (QPushButton *button = review->button(id, action); button && button->isVisible()) row << button;
        }
        // x() is relative to the parent, which is enough to order the buttons of one row.
        std::sort(row.begin(), row.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        shown << row;
    }
    shown << review->doneButton();
    // Two buttons on each of the three cards plus "Done" make 7. The size is fatal because the
    // walk starts from the first entry.
    ASSERT_EQ(shown.size(), 7);
    QList<QPushButton *> reached = {shown.first()};
    shown.first()->setFocus(Qt::TabFocusReason);
    // The limit of 20 presses ends the walk when Tab goes in a circle without reaching "Done".
    for (int press = 0; press < 20 && QApplication::focusWidget() != review->doneButton(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Tab may also stop on other widgets; only push buttons are noted, so such stops do not
        // disturb the comparison.
        if (auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget())) reached << button;
    }
    // Writes each button as card number and text, such as "2 Apply", with "-" for one outside the
    // cards. A wrong order can then be read straight from the failure message.
    const auto names = [&](const QList<QPushButton *> &buttons) {
        QStringList out;
        for (QPushButton *button : buttons) {
            const auto card = std::find_if(ids.begin(), ids.end(), [&](const QString &id) { return review->card(id)->isAncestorOf(button); });
            out << (card == ids.end() ? QStringLiteral("-") : QString::number(card - ids.begin() + 1)) + QLatin1Char(' ') + button->text();
        }
        return out.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(names(reached), names(shown));
    EXPECT_TRUE(finishWithDone(done));
}

TEST_F(ChapterAnalysisReviewDialogTest, ReportsEachChapterAppliedDuringTheReviewOnceInFirstSeenOrder) {
    const QString second = story.story.addChapter(story.work, utf8Text("归港"), utf8Text("船回到港口，灯一盏盏亮起。"));
    const QString third = story.story.addChapter(story.work, utf8Text("远航"), utf8Text("他们又出发了，海上起了雾。"));
    // Applied before the dialog opens. It is in the list, but its chapter must not be reported, as
    // nothing was applied to it during this review.
    const QString early = propose(event("旧事"), third);
    blockingWait(story.story.repository->acceptSuggestion(early));
    blockingWait(story.story.repository->applySuggestion(early));
    const QString a = propose(event("靠岸"), story.chapter);
    // Belongs to no chapter, so applying it leaves nothing to report.
    const QString detached = propose(note(), std::nullopt);
    const QString b = propose(event("点灯"), second);
    const QString c = propose(event("卸货"), story.chapter);
    // Shares the third chapter and is never acted on, so merely being listed does not cause a
    // report either.
    const QString untouched = propose(event("起雾"), third);
    failingChapter = story.chapter;

    const auto done = open({a, detached, b, c, early, untouched});
    ASSERT_NE(loaded(), nullptr);
    EXPECT_EQ(chip(early), QStringLiteral("Applied"));
    EXPECT_TRUE(buttons(early).isEmpty());
    // Applied in another order than listed: the list's order decides.
    for (const QString &id : {b, c, detached, a}) {
        act(id, Action::accept);
        // For the note without a chapter this goes past the card, which has no Apply button once
        // accepted; the action itself still succeeds.
        act(id, Action::apply);
        ASSERT_EQ(status(id), QStringLiteral("applied")) << dialog()->errorText().value_or(QString()).toStdString();
    }
    // Nothing is reported while the review is open, even though four suggestions have been applied
    // by now.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(finishWithDone(done));
    // The failing report for the first chapter does not stop the second.
    EXPECT_EQ(calls, (Calls{{story.work, story.chapter}, {story.work, second}}));
}

TEST_F(ChapterAnalysisReviewDialogTest, AnApplyStillRunningAtDoneIsReportedAndCardsAreBusyOnTheirOwn) {
    const QString first = propose(event("靠岸"), story.chapter);
    const QString second = propose(event("卸货"), story.chapter);
    const QString accepted = propose(event("点灯"), story.chapter);
    blockingWait(story.story.repository->acceptSuggestion(accepted));
    const auto done = open({first, second, accepted});
    ChapterAnalysisReviewSheet *review = loaded();
    ASSERT_NE(review, nullptr);

    // Both clicks come before any event is processed, so the two actions overlap.
    review->button(first, Action::accept)->click();
    review->button(second, Action::accept)->click();
    // The ids are marked busy at the click itself, which blocks a second press on the same card.
    EXPECT_EQ(review->busyIds(), (QSet<QString>{first, second}));
    EXPECT_FALSE(review->button(first, Action::accept)->isEnabled());
    EXPECT_FALSE(review->button(first, Action::reject)->isEnabled());
    EXPECT_FALSE(review->button(second, Action::accept)->isEnabled());
    // Busy is kept per card: the third one can still be used while the other two wait.
    EXPECT_TRUE(review->button(accepted, Action::apply)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return review->busyIds().isEmpty(); }));
    EXPECT_EQ(status(first), QStringLiteral("accepted"));
    EXPECT_EQ(status(second), QStringLiteral("accepted"));

    review->button(accepted, Action::apply)->click();
    // Pressed without waiting for the apply above. Closing has to let that apply finish first, or
    // its chapter would be missing from the reports.
    review->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(status(accepted), QStringLiteral("applied"));
    EXPECT_EQ(calls, (Calls{{story.work, story.chapter}}));
}

TEST_F(ChapterAnalysisReviewDialogTest, AnEmptyListShowsOnlyTheHintAndAGoneScreenShowsNothing) {
    language("zh");
    // With no ids there is nothing to fetch, but loading still has to end, or loaded() would wait
    // in vain.
    const auto done = open({});
    ChapterAnalysisReviewSheet *review = loaded();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->titleLabel()->text(), utf8Text("章节分析建议（0）"));
    EXPECT_TRUE(review->findChild<QLabel *>(QStringLiteral("reviewHint"))->isVisible());
    EXPECT_TRUE(review->suggestions().isEmpty());
    EXPECT_EQ(review->doneButton()->text(), utf8Text("完成"));
    EXPECT_TRUE(finishWithDone(done));

    const QString created = propose(event("靠岸"), story.chapter);
    // Stands in for a screen that is closed while the dialog is still on its way. It is a child of
    // the host, so the host can be searched for a stray sheet afterwards.
    auto *screen = new QWidget(&host);
    screen->show();
    // open() is tied to the host as parent, so this case needs its own callback and call.
    ChapterAnalysisAppliedCallback report = [this](QString work, QString chapter) -> QCoro::Task<> {
        calls << qMakePair(work, chapter);
        co_return;
    };
    const auto gone = startDetached(showChapterAnalysisReviewDialog(screen, report, story.story.repository, {created}));
    // Deleted before the event loop runs again, so the started call finds its parent gone. It has
    // to end quietly: the flag turns true, no sheet appears and nothing is reported.
    delete screen;
    ASSERT_TRUE(waitUntil([&] { return *gone; }));
    EXPECT_EQ(AppSheetFrame::topmostIn(&host), nullptr);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ChapterAnalysisReviewDialogTest, AFailedLoadShowsItsErrorAndDoneStillCloses) {
    const QString good = propose(event("靠岸"), story.chapter);
    // Filled in by hand because propose() sets the target type to "block" and this one has to
    // point at a chapter.
    StorySuggestionDraft orphan;
    orphan.workId = story.work;
    orphan.kind = QStringLiteral("ai_analyzeChapter");
    orphan.targetType = QStringLiteral("chapter");
    orphan.targetId = QStringLiteral("no-such-chapter");
    orphan.payload = Json{{"mode", "chapter_meta"}, {"summary", "新"}};
    const QString missingChapter = blockingWait(story.story.repository->createSuggestion(orphan)).id;
    const QString garbled = propose(event("卸货"), story.chapter);
    // Broken directly in the table, because a draft takes a parsed Json value and could not carry
    // this text.
    story.story.exec(QStringLiteral("UPDATE story_suggestions SET payload_json = '{not json' WHERE id = ?"), {SqlValue(garbled)});
    // Valid JSON, but title holds a number where a text is expected, so the failure comes later
    // than parsing.
    const QString mistyped = propose(Json{{"mode", "block_create"}, {"title", 5}}, story.chapter);

    const struct {
        const char *name;
        QStringList ids;
    } cases[] = {
        {"a missing row", {good, QStringLiteral("no-such-suggestion")}},
        {"a chapter patch of a missing chapter", {good, missingChapter}},
        {"a payload that is not JSON", {garbled}},
        {"a text field holding a number", {mistyped}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto done = open(c.ids);
        ChapterAnalysisReviewSheet *review = loaded();
        ASSERT_NE(review, nullptr);
        // Fatal, since the next check reads the value.
        ASSERT_TRUE(review->errorText().has_value());
        EXPECT_FALSE(review->errorText()->isEmpty());
        EXPECT_TRUE(review->findChild<QLabel *>(QStringLiteral("reviewError"))->isVisible());
        // One bad entry stops the whole load: in the first two rows the valid suggestion gets no
        // card either, rather than a partly filled list.
        EXPECT_EQ(review->card(good), nullptr);
        EXPECT_TRUE(review->doneButton()->isEnabled());
        EXPECT_TRUE(finishWithDone(done));
        // Lets the closed sheet's remaining events run before the next row opens another in the
        // same host.
        QCoreApplication::processEvents();
    }
    // None of the failed loads led to an apply, so closing them has nothing to report.
    EXPECT_TRUE(calls.isEmpty());
}

// An answer with a huge unbroken field and more details than a card can usefully show: the
// card shows each text cut and breakable and at most a screenful of rows (laying the whole out
// held the window for minutes), while accepting and applying keep every character.
TEST_F(ChapterAnalysisReviewDialogTest, AHugeAnswerIsShownCutAndAppliedWhole) {
    // One unbroken run of 300,000 letters, with no space where a line could wrap.
    const QString summary(300'000, QLatin1Char('x'));
    Json payload = event("码头风波");
    payload["summary"] = summary.toStdString();
    const QString created = propose(payload, story.chapter);
    Json many = note();
    // Each field becomes a detail of the note, so without a limit this card would need 2,000 rows
    // of 5,000 characters.
    for (int i = 0; i < 2'000; ++i) many["field" + std::to_string(i)] = std::string(5'000, 'y');
    const QString assessment = propose(many, story.chapter);
    const auto done = open({created, assessment});
    ChapterAnalysisReviewSheet *review = loaded();
    ASSERT_NE(review, nullptr);
    for (const QString &id : {created, assessment}) {
        QWidget *card = review->card(id);
        ASSERT_NE(card, nullptr);
        const QList<QLabel *> labels = card->findChildren<QLabel *>();
        // Far below the 2,000 fields, so most detail rows were never built.
        EXPECT_LT(labels.size(), 250);
        for (QLabel *label : labels) {
            // The room above the limit is one extra character for every 40 shown, plus one more.
            EXPECT_LE(label->text().size(), aiLabelTextLimit + aiLabelTextLimit / 40 + 1) << label->objectName().toStdString();
            // A run of 41 would mean a stretch without a place to break, which could push the card
            // wider than the window.
            EXPECT_FALSE(label->text().contains(QString(41, QLatin1Char('x'))));
        }
    }
    screenshot(host, QStringLiteral("chapter_analysis_review_huge"));
    act(created, Action::accept);
    act(created, Action::apply);
    EXPECT_EQ(status(created), QStringLiteral("applied"));
    // The stored story holds the full summary: shortening affects the labels and not the payload
    // that is applied.
    EXPECT_TRUE(story.dumpStory().contains(summary));
    EXPECT_TRUE(finishWithDone(done));
}
