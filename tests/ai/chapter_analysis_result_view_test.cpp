/*
 * Checks the path from a model's answer to the analysis view. Parsing looks for one JSON object in
 * the text, the object is turned into ordered sections of rows, and the view shows those rows, or
 * the raw text under a note when no object is found. Parsing and section building are tested on
 * plain data, the rest on real widgets. Expected labels come from the same message catalogue as
 * the view's, so the tests that compare them fix the locale first.
 */
#include "ai_test_support.h"
#include "shared_kit_test_support.h"

#include "features/ai/presentation/ai_chapter_analysis_result_view.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "l10n/localization_runtime.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Row = ChapterAnalysisRow;
using Kind = ChapterAnalysisRow::Kind;

QString key(const char *name) { return QString::fromLatin1(name); }
QString catalogueText(const char *name) { return appText(key(name)); }

// The row keeps the catalogue key rather than the translated label, while value and entries hold
// the final text to show.
Row labeledRow(Kind kind, const char *name, const QString &value, const QStringList &entries = {}) {
    Row row;
    row.kind = kind;
    row.key = key(name);
    row.text = value;
    row.entries = entries;
    return row;
}

// Cards carry no key: the title goes into text and the details into body.
Row card(const QString &title, const QString &body = {}) {
    Row row;
    row.kind = Kind::itemCard;
    row.text = title;
    row.body = body;
    return row;
}

// Leaves kind at its default, which is what the rhythm section's rows use.
Row line(const QString &value) {
    Row row;
    row.text = value;
    return row;
}

// Builds balanced empty arrays: depth 2 gives "[[]]".
QString nested(int depth) { return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')); }

} // namespace

TEST(ChapterAnalysisResultViewTest, FindsTheObjectOnlyWhereOneCandidateIsAJsonObject) {
    // Well-formed JSON whose one string already fills the size cap, so with its wrapper it goes
    // over and only its size can be the reason to refuse it.
    const QString big = QStringLiteral("{\"chapter\":{\"summary\":\"") +
                        QString(AiSuggestionMapper::maxAnalysisOutputBytes, QLatin1Char('a')) + QStringLiteral("\"}}");
    // Prose around an object is tolerated. In the array of one object, the span from the first "{"
    // to the last "}" is the object itself; with two objects that span is {"a": 1}, {"b": 2},
    // which is not valid JSON, so there is no result. Arrays nested 10,000 deep are refused
    // although they are balanced, while 100 levels still parse.
    const struct {
        const char *name;
        QString text;
        std::optional<Json> expected;
    } cases[] = {
        {"blank", QStringLiteral(" \n\t "), std::nullopt},
        {"whole text", QStringLiteral("  {\"a\": 1}\n"), aiJson(R"({"a":1})")},
        {"prose around one object", QStringLiteral("结果如下：{\"a\": {\"b\": 2}} 以上。"), aiJson(R"({"a":{"b":2}})")},
        {"close before open", QStringLiteral("} 没有对象 {"), std::nullopt},
        {"array of one object", QStringLiteral("[{\"a\": 1}]"), aiJson(R"({"a":1})")},
        {"array of two objects", QStringLiteral("[{\"a\": 1}, {\"b\": 2}]"), std::nullopt},
        {"a bare list", QStringLiteral("[1, 2]"), std::nullopt},
        {"10,000 nested arrays", QStringLiteral("{\"a\": ") + nested(10000) + QStringLiteral("}"), std::nullopt},
        {"nested deep but within the limit", QStringLiteral("{\"a\": ") + nested(100) + QStringLiteral("}"),
         Json{{"a", Json::parse(nested(100).toStdString())}}},
        {"above the size cap", big, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AiChapterAnalysisResultView::_parse(c.text), c.expected);
    }
}

TEST(ChapterAnalysisResultViewTest, UnreadableTextShowsTheNoteAndTheTextAsItCame) {
    LocaleScope locale(QStringLiteral("en"));
    // A blank text, prose with markup, and JSON nested too deeply: three different ways to end up
    // without an object.
    for (const QString &raw : {QStringLiteral("  \n"), QStringLiteral("  模型说：<b>无法分析</b>\n"),
                               QStringLiteral("{\"a\": ") + nested(10000) + QStringLiteral("}")}) {
        AiChapterAnalysisResultView view(raw);
        auto *note = view.findChild<QLabel *>(QStringLiteral("aiAnalysisUnparsedNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), catalogueText("aiAnalysisUnparsed"));
        auto *shown = view.findChild<AiStreamingText *>(QStringLiteral("aiAnalysisUnparsedText"));
        ASSERT_NE(shown, nullptr);
        // A text past what is laid out shows its beginning and says so.
        EXPECT_EQ(shown->text(), raw);
        EXPECT_EQ(shown->textView()->toPlainText(), raw.left(AiStreamingText::maxShownChars));
        // Holds in both directions: the note appears for a cut text and is absent when everything
        // fits.
        EXPECT_EQ(shown->cutNote() != nullptr, raw.size() > AiStreamingText::maxShownChars);
        EXPECT_TRUE(shown->isSelectable());
        // Without a parsed object there is nothing to indent, so no toggle is built.
        EXPECT_EQ(view.rawJsonToggle(), nullptr);
    }
}

TEST(ChapterAnalysisResultViewTest, ReadsEverySectionInOrderWithItsLabels) {
    LocaleScope locale(QStringLiteral("en"));
    // The keys are out of display order on purpose: rhythmAssessment stands before chapter here
    // but comes last among the sections. Wrong types, blanks and unknown keys are mixed in to show
    // what is dropped, and outlineCreates and unknown give no section at all.
    const Json analysis = aiJson(R"({
      "outlineCreates": [{"title": "only in the raw JSON"}],
      "rhythmAssessment": {"pacingFeedback": " 稍快 ", "currentPhase": "铺垫"},
      "chapter": {
        "summary": " 林舟回港。 ", "function": "turn", "emotionalCurve": "", "endingHook": 3, "timeline": null,
        "purposes": ["立人设", " ", 7], "tones": "not a list",
        "arcSignals": {"povShift": true, "goalAdvanced": "true", "timeShift": false, "madeUp": true, "powerChange": true},
        "openThreads": [{"description": "铜铃", "relatedCharacter": "沈雁"}, {"description": "暗礁"}, "skipped"]
      },
      "characters": [
        {"name": "林舟", "roleTier": "lead", "tags": ["船医", ""], "story": "出身渔村", "summary": "回港"},
        {"name": "阿七", "roleTier": "deckhand"},
        {"name": "无名", "roleTier": "", "summary": "路人"}
      ],
      "events": [{"title": "靠岸", "summary": "船靠岸"}, 5],
      "worldElements": [{"name": "", "title": "不替换"}, {"title": "潮汐", "summary": "按时回来"}],
      "factions": [{"title": "黑潮会"}],
      "powerStages": [{"name": "筑基"}],
      "foreshadowings": [{"description": "铜铃", "payoffHint": "沉船"}, {"description": "灯"}],
      "resolvedForeshadowings": [{"originalDescription": "旧约", "resolution": "兑现"}],
      "bondEventCandidates": [{"primaryCharacterName": "林舟", "secondaryCharacterName": "沈雁", "relationshipSummary": "重逢"}],
      "stateChanges": [{"characterName": "林舟", "summary": "受伤"}, {"summary": "船坏了"}],
      "continuityChecks": [{"check": "时间线"}],
      "graphProposals": [{"title": "加边", "operation": "add", "targetType": ""}],
      "unknown": {"x": 1}
    })");
    // Numbers become text (endingHook 3 gives "3"), while blanks, null and a non-list for tones
    // vanish. Only a boolean true makes a signal chip, so "true" as a string and the unknown
    // madeUp do not. The tier "lead" is translated, but "deckhand" is shown as stored. An empty
    // name still wins over title, which leaves the first world element with a blank card title. A
    // bond event without its leading part keeps the separator in front. A state change without
    // characterName takes its summary as title.
    const QList<ChapterAnalysisSection> expected{
        {key("aiAnalysisSectionChapter"),
         {labeledRow(Kind::labeledText, "aiAnalysisSummary", QStringLiteral("林舟回港。")),
          labeledRow(Kind::labeledText, "aiAnalysisFunction", catalogueText("aiAnalysisFunctionTurn")),
          labeledRow(Kind::labeledText, "aiAnalysisEndingHook", QStringLiteral("3")),
          labeledRow(Kind::labeledList, "aiAnalysisPurposes", {}, {QStringLiteral("立人设"), QStringLiteral("7")}),
          labeledRow(Kind::chipRow, "aiAnalysisSignals", {},
                     {catalogueText("aiAnalysisSignalPovShift"), catalogueText("aiAnalysisSignalPowerChange")}),
          labeledRow(Kind::labeledList, "aiAnalysisOpenThreads", {},
                     {QStringLiteral("铜铃 (") + catalogueText("aiAnalysisCharacters") + QStringLiteral(": 沈雁)"), QStringLiteral("暗礁")})}},
        {key("aiAnalysisCharacters"),
         {card(QStringLiteral("林舟 · ") + catalogueText("aiAnalysisTierLead") + QStringLiteral(" · 船医"), QStringLiteral("出身渔村\n回港")),
          card(QStringLiteral("阿七 · deckhand")), card(QStringLiteral("无名"), QStringLiteral("路人"))}},
        {key("aiAnalysisEvents"), {card(QStringLiteral("靠岸"), QStringLiteral("船靠岸"))}},
        {key("aiAnalysisWorldElements"), {card(QString()), card(QStringLiteral("潮汐"), QStringLiteral("按时回来"))}},
        {key("aiAnalysisFactions"), {card(QStringLiteral("黑潮会"))}},
        {key("aiAnalysisPowerStages"), {card(QStringLiteral("筑基"))}},
        {key("aiAnalysisForeshadowings"),
         {card(QStringLiteral("铜铃"), catalogueText("aiAnalysisPayoffHint") + QStringLiteral(": 沉船")), card(QStringLiteral("灯"))}},
        {key("aiAnalysisResolutions"), {card(QStringLiteral("旧约"), QStringLiteral("兑现"))}},
        {key("aiAnalysisBondEvents"), {card(QStringLiteral(" · 林舟 · 沈雁"), QStringLiteral("重逢"))}},
        {key("aiAnalysisStateChanges"), {card(QStringLiteral("林舟")), card(QStringLiteral("船坏了"))}},
        {key("aiAnalysisContinuity"), {card(QStringLiteral("时间线"))}},
        {key("aiAnalysisGraphProposals"), {card(QStringLiteral("加边"), QStringLiteral("add"))}},
        {key("aiAnalysisRhythm"), {line(QStringLiteral("铺垫")), line(QStringLiteral("稍快"))}},
    };
    const QList<ChapterAnalysisSection> sections = AiChapterAnalysisResultView::_sectionsOf(analysis);
    // Fatal, because the loop below reads both lists by the same index.
    ASSERT_EQ(sections.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(expected[index].key.toStdString());
        EXPECT_EQ(sections[index].key, expected[index].key);
        EXPECT_EQ(sections[index].rows, expected[index].rows);
    }

    // A section without rows is left out entirely, whether its source is blank, an empty list or
    // of the wrong type.
    EXPECT_TRUE(AiChapterAnalysisResultView::_sectionsOf(aiJson(R"({"chapter": {"summary": " "}, "events": [],
        "rhythmAssessment": {"currentPhase": ""}, "stateChanges": "x"})")).isEmpty());
    // A function value outside the catalogue falls back to the stored word.
    EXPECT_EQ(AiChapterAnalysisResultView::_sectionsOf(aiJson(R"({"chapter": {"function": "epilogue"}})")).front().rows,
              QList<Row>{labeledRow(Kind::labeledText, "aiAnalysisFunction", QStringLiteral("epilogue"))});
}

TEST(ChapterAnalysisResultViewTest, TheToggleShowsTheParsedObjectIndentedAndEveryTextStaysPlain) {
    LocaleScope locale(QStringLiteral("zh"));
    // The title is an HTML image tag inside valid JSON, with prose on both sides. Rendered as rich
    // text it would disappear into an image; as plain text it stays readable.
    const QString raw = QStringLiteral("分析：{\"events\": [{\"title\": \"<img src=\\\"file:///etc/hostname\\\">\"}],\"x\":[1]} 完");
    AiChapterAnalysisResultView view(raw);
    view.resize(500, 600);
    // Needed for the visibility checks below: a child counts as visible only when its parents are
    // shown.
    view.show();
    ASSERT_NE(view.rawJsonToggle(), nullptr);
    EXPECT_EQ(view.rawJsonToggle()->text(), catalogueText("aiAnalysisRawJson"));
    EXPECT_EQ(view.rawJsonToggle()->accessibleName(), catalogueText("aiAnalysisRawJson"));
    // The raw text widget is not built until the toggle is first pressed.
    EXPECT_EQ(view.rawJsonText(), nullptr);

    view.rawJsonToggle()->click();
    ASSERT_TRUE(view.rawJsonShown());
    ASSERT_NE(view.rawJsonText(), nullptr);
    EXPECT_TRUE(view.rawJsonText()->isVisible());
    // The text is the parsed object written out again with two spaces per level, not the answer
    // itself: the prose is gone and "x" is spread over several lines.
    EXPECT_EQ(view.rawJsonText()->textView()->toPlainText(),
              QStringLiteral("{\n  \"events\": [\n    {\n      \"title\": \"<img src=\\\"file:///etc/hostname\\\">\"\n    }\n  ],\n"
                             "  \"x\": [\n    1\n  ]\n}"));
    view.rawJsonToggle()->click();
    EXPECT_FALSE(view.rawJsonShown());
    // The second press hides the widget but keeps it, so the pointer can still be used here.
    EXPECT_FALSE(view.rawJsonText()->isVisible());

    // Without this flag the loop would also pass if the title were missing from the labels
    // altogether.
    bool sawTitle = false;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        sawTitle = sawTitle || label->text().contains(QStringLiteral("<img"));
    }
    EXPECT_TRUE(sawTitle);
    screenshot(view, QStringLiteral("chapter_analysis_result_raw_json"));
}
