// The chapter drafting sheet over a real chapter editor page, database and chapter files, with
// the fake back end streaming drafts on 127.0.0.1.
#include "generation_sheet_rig.h"

#include "app/platform/app_tasks.h"
#include "features/ai/presentation/chapter_prose_generation_sheet.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "shared/domain/text_rules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Sixty characters: enough summary to draft from.
const QString fullSummary = QString(60, QChar(u'雨'));

using Reply = LoopbackHttpServer::Reply;

// Builds a stream with one event per chunk and a closing done event. Passing false for done lets
// the stream end without it, and a larger delayMs leaves a test time to act between chunks.
Reply proseStream(const QStringList &chunks, bool done = true, int delayMs = 5) {
    QList<QByteArray> pieces;
    for (const QString &chunk : chunks) pieces << fakeai::chunkLine(chunk);
    if (done) pieces << fakeai::doneLine();
    return fakeai::stream(pieces, delayMs);
}

// Sends the chunks and then an error event in place of done, so the failure arrives after text has
// already been received.
Reply streamError(const QStringList &chunks, const char *code) {
    QList<QByteArray> pieces;
    for (const QString &chunk : chunks) pieces << fakeai::chunkLine(chunk);
    pieces << fakeai::eventLine(Json{{"type", "error"}, {"code", code}});
    return fakeai::stream(pieces, 5);
}

// Drives one drafting sheet over its own page, database and back end. The chapter is filled on
// construction, and a test scripts the reply before the draft is started. A sheet must be on show
// before controls are looked up, since the helpers search inside it. Lookups go by key at each
// call, so they follow the sheet as it switches between form and result.
class ProseSheet {
public:
    explicit ProseSheet(const QString &summary = fullSummary, const QString &body = QString()) {
        chapterId = rig.fixture.addChapter(QStringLiteral("One"), body);
        rig.fixture.setSummary(chapterId, summary);
    }

    // The client retries a dropped connection, so a reply is offered more than once.
    void script(const Reply &reply) { rig.backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {reply, reply, reply}); }

    // Opens the page, starts the sheet without waiting for it to end, then waits until it has
    // loaded. The wait is checked with EXPECT because a fatal assertion needs a function that
    // returns void, so after a failure the returned pointer can be null.
    ChapterProseGenerationSheet *open() {
        rig.openPage(chapterId);
        closed = startDetached(showChapterProseGenerationSheet(rig.page.get(), chapterId, rig.fixture.story,
                                                               rig.fixture.work.id, rig.services()));
        ChapterProseGenerationSheet *found = rig.waitForSheet<ChapterProseGenerationSheet>();
        EXPECT_TRUE(found && waitUntil([&] { return !found->isLoading(); }, 10000));
        return found;
    }
    ChapterProseGenerationSheet *sheet() const { return rig.sheet<ChapterProseGenerationSheet>(); }
    template <typename T = QAbstractButton> T *find(const QString &key) const { return keyed<T>(sheet(), key); }
    // One button takes three roles in turn: it generates from the form, stops a running stream and
    // writes a finished draft. Tests click the same key for all three, so what a click does
    // depends on the sheet's state at that moment.
    QPushButton *primary() const { return find<QPushButton>(QStringLiteral("chapter-prose-toolbar-right")); }
    QPushButton *left() const { return find<QPushButton>(QStringLiteral("chapter-prose-toolbar-left")); }
    // Checks that the button exists and is enabled before pressing, because click() on a disabled
    // button does nothing and a test would go on as if it had worked.
    void click(const QString &key) {
        QAbstractButton *button = find(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
    }
    QString banner() const {
        auto *shown = find<AiStatusBanner>(QStringLiteral("chapter-prose-error"));
        return shown ? shown->messageLabel()->text() : QString();
    }
    QString shownText() const {
        auto *view = find<QPlainTextEdit>(QStringLiteral("chapter-prose-text"));
        return view ? view->toPlainText() : QString();
    }
    // Starts a draft and waits until the stream has ended one way or another.
    void generate() {
        // The wait relies on the sheet reporting that it is generating by the time click returns.
        // The sheet is looked up on each poll, so one that goes away is not dereferenced.
        click(QStringLiteral("chapter-prose-toolbar-right"));
        ASSERT_TRUE(waitUntil([&] { return sheet() && !sheet()->isGenerating(); }, 10000));
    }
    bool waitClosed() { return waitUntil([&] { return *closed; }, 10000); }
    QString storedBody() const { return TextRules::trim(rig.fixture.body(chapterId)); }

    GenerationSheetRig rig;
    QString chapterId;
    // Null before open, which sets it; it turns true when the sheet's task ends. So waitClosed may
    // be called only after open.
    std::shared_ptr<bool> closed;
};

// ---- Form

TEST(ChapterProseSheet, StartsFromThePlannedLengthAndOnlyAnotherChipRegroups) {
    // Each row gives a planned length, the chip it selects and the hint's range, which is the
    // target less and plus 15 percent: 2000 gives 1700 to 2300, and 6000 gives 5100 to 6900. A
    // plan of 10000 selects the 6000 chip, and no plan selects 2000.
    const struct {
        std::optional<qint64> planned;
        qint64 target;
        const char *hint;
    } rows[] = {{2250, 2000, "1700–2300"}, {3500, 3000, "2550–3450"}, {10000, 6000, "5100–6900"}, {std::nullopt, 2000, "1700–2300"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target);
        ProseSheet s;
        if (row.planned) {
            // The statement has no WHERE clause, so it sets the column on all works in this row's
            // own database. It runs before open, because the sheet picks its chip from the stored
            // plan when it loads.
            blockingWait(s.rig.fixture.database->execute(QStringLiteral("UPDATE story_works SET planned_words_per_chapter = ?"),
                                                         {SqlValue(*row.planned)}, TableUpdates()));
        }
        ChapterProseGenerationSheet *sheet = s.open();
        ASSERT_TRUE(sheet);
        const QString selected = QStringLiteral("chapter-prose-target-") + QString::number(row.target);
        EXPECT_TRUE(s.find(selected)->isChecked());
        EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-prose-target-hint"))->text(),
                  msg("aiChapterProseTargetHint", {{"min", QString::fromUtf8(row.hint).section(u'–', 0, 0)},
                                                   {"max", QString::fromUtf8(row.hint).section(u'–', 1, 1)}}));
        s.find(selected)->click();
        EXPECT_FALSE(sheet->isRegrouping());
    }
    // With no plan stored the sheet starts on 2000, so 1500 is a real change and prepares a new
    // draft.
    ProseSheet s;
    ChapterProseGenerationSheet *sheet = s.open();
    s.click(QStringLiteral("chapter-prose-target-1500"));
    EXPECT_TRUE(sheet->isRegrouping());
    // The new choice shows at once and the choices lock until the draft is ready.
    EXPECT_TRUE(s.find(QStringLiteral("chapter-prose-target-1500"))->isChecked());
    EXPECT_FALSE(s.find(QStringLiteral("chapter-prose-target-2000"))->isEnabled());
    EXPECT_FALSE(s.primary()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !sheet->isRegrouping(); }));
    EXPECT_EQ(sheet->draft()->preferences.targetChars, 1500);
    EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-prose-target-hint"))->text(),
              msg("aiChapterProseTargetHint", {{"min", "1275"}, {"max", "1725"}}));
}

TEST(ChapterProseSheet, ASummaryUnderFiftyCharactersBlocksTheDraft) {
    // Tests both sides of the limit: 49 characters are blocked with 50 - 49 = 1 reported missing,
    // and 50 are enough.
    for (const int length : {49, 50}) {
        SCOPED_TRACE(length);
        ProseSheet s(QString(length, QChar(u'风')));
        s.open();
        auto *preflight = s.find<QWidget>(QStringLiteral("chapter-prose-preflight"));
        if (length == 49) {
            ASSERT_TRUE(preflight);
            EXPECT_TRUE(preflight->findChildren<QLabel *>().size() > 0);
            bool named = false;
            for (QLabel *label : preflight->findChildren<QLabel *>())
                named |= label->text() == msg("aiChapterProsePreflightMessage", {{"min", "50"}, {"current", "49"}, {"missing", "1"}});
            EXPECT_TRUE(named);
            EXPECT_EQ(s.primary()->text(), msg("aiChapterProsePreflightBlocked"));
            EXPECT_FALSE(s.primary()->isEnabled());
        } else {
            EXPECT_EQ(preflight, nullptr);
            EXPECT_EQ(s.primary()->text(), msg("aiChapterProseGenerate"));
            EXPECT_TRUE(s.primary()->isEnabled());
        }
        EXPECT_EQ(s.left()->text(), msg("cancel"));
    }
}

TEST(ChapterProseSheet, SwitchedOffOrWithoutAServerNothingIsSentAndRetryReadsAgain) {
    for (const bool switchedOff : {true, false}) {
        SCOPED_TRACE(switchedOff);
        ProseSheet s;
        // The cause is set before the sheet opens, so it is the load that fails. Below, the cause
        // is removed first and the card's button is clicked after, and the same sheet then loads
        // its draft without being reopened.
        if (switchedOff) s.rig.setAiEnabled(false);
        else s.rig.baseUrl.clear();
        s.open();
        auto *card = s.find<QWidget>(QStringLiteral("chapter-prose-load-failed"));
        ASSERT_TRUE(card);
        const QString expected = switchedOff ? msg("aiPanelDisabled") : msg("aiErrorBackendNotConfigured");
        bool shown = false;
        for (QLabel *label : card->findChildren<QLabel *>()) shown |= label->text() == expected;
        EXPECT_TRUE(shown);
        EXPECT_EQ(s.find<QWidget>(QStringLiteral("chapter-prose-bottom-toolbar")), nullptr);
        EXPECT_TRUE(s.rig.aiRequests().isEmpty());

        if (switchedOff) s.rig.setAiEnabled(true);
        else s.rig.baseUrl = s.rig.backEnd.baseUrl();
        card->findChild<QPushButton *>()->click();
        ASSERT_TRUE(waitUntil([&] { return s.sheet()->draft().has_value(); }));
        EXPECT_TRUE(s.primary()->isEnabled());
    }
}

// ---- Streaming

TEST(ChapterProseSheet, StreamEndingsKeepWhatArrived) {
    // The opening fence line is 12 characters long, three backticks, eight letters and a newline,
    // so the split at 12 puts it alone in the first chunk. The expected text has lost both fences,
    // and its four newlines in a row have become two.
    const QString fenced = u8("```markdown\n雨落在檐下。\n\n\n\n沈砚开门。\n```");
    // A stream that delivered text keeps it and runs the checks, even when it ended in an error;
    // the banner then shows alongside. With no text the form comes back and the banner says why. A
    // null bannerKey means no banner.
    const struct {
        const char *name;
        Reply reply;
        bool signedIn;
        QString text;     // shown afterwards; empty: the form is back
        bool checks;
        const char *bannerKey;
    } rows[] = {
        {"fenced and complete", proseStream({fenced.left(12), fenced.mid(12)}), true, u8("雨落在檐下。\n\n沈砚开门。"), true, nullptr},
        {"chunks then an error", streamError({u8("雨落。")}, "upstream_timeout"), true, u8("雨落。"), true, "aiErrorTimeout"},
        {"no done", proseStream({u8("雨落。")}, false), true, u8("雨落。"), true, "aiErrorUpstream"},
        {"blank done", proseStream({}), true, QString(), false, "chapterDetail.draftEmpty"},
        {"402 without code", Reply::text(402, QByteArray()), true, QString(), false, "aiInsufficientPoints"},
        {"connection reset", Reply{.outcome = Reply::Outcome::reset}, true, QString(), false, "aiErrorRequestFailed"},
        {"signed out", proseStream({u8("雨落。")}), false, QString(), false, "aiErrorUnauthorized"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProseSheet s;
        s.rig.signedIn = row.signedIn;
        s.script(row.reply);
        ChapterProseGenerationSheet *sheet = s.open();
        s.generate();
        EXPECT_EQ(sheet->checks().has_value(), row.checks);
        EXPECT_EQ(s.banner(), row.bannerKey ? msg(row.bannerKey) : QString());
        if (row.text.isEmpty()) {
            EXPECT_EQ(s.find<QWidget>(QStringLiteral("chapter-prose-result")), nullptr);
            EXPECT_EQ(s.primary()->text(), msg("aiChapterProseGenerate"));
        } else {
            EXPECT_EQ(s.shownText(), row.text);
            EXPECT_TRUE(s.find<QWidget>(QStringLiteral("chapter-prose-check-chars")));
            EXPECT_EQ(s.primary()->text(), msg("chapterDetail.draftWrite"));
            EXPECT_EQ(s.left()->text(), msg("aiChapterProseBackToForm"));
        }
        // The signed-out case fails before any request is made, so the scripted reply is never
        // used.
        if (!row.signedIn) {
            EXPECT_TRUE(s.rig.backEnd.requests(QStringLiteral("POST"), fakeai::streamPath).isEmpty());
        }
        // However the stream ends, nothing reaches the chapter until the author writes the draft.
        EXPECT_EQ(s.storedBody(), QString());
    }
}

TEST(ChapterProseSheet, TheCannedDraftShowsItsChecksInOrderAndItsCount) {
    ProseSheet s;
    ChapterProseGenerationSheet *sheet = s.open();
    // No reply is scripted here, so the back end's own draft is streamed. The click is made
    // directly because generate would wait past the streaming state checked next.
    s.click(QStringLiteral("chapter-prose-toolbar-right"));
    // While streaming: waiting text, then the text, a spinner and Stop; no way back.
    ASSERT_TRUE(waitUntil([&] { return s.find<QWidget>(QStringLiteral("chapter-prose-result")) != nullptr; }));
    EXPECT_EQ(s.primary()->text(), msg("chapterDetail.draftStop"));
    EXPECT_EQ(s.left()->text(), msg("cancel"));
    EXPECT_EQ(s.find(QStringLiteral("chapter-prose-back-to-form")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isGenerating(); }, 10000));
    const QString text = sheet->generatedText();
    EXPECT_GT(text.size(), 1700);
    // The count on show leaves out white space, while text.size() above includes it.
    qint64 expected = 0;
    for (const QChar c : text) expected += TextRules::isWhitespace(c.unicode()) ? 0 : 1;
    EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-prose-chars"))->text(), msg("chapterDetail.draftChars", {{"count", QString::number(expected)}}));
    QStringList order;
    for (QWidget *chip : s.find<QWidget>(QStringLiteral("chapter-prose-checks"))->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!chip->objectName().isEmpty()) order << chip->objectName();
    EXPECT_EQ(order.first(), QStringLiteral("chapter-prose-check-chars"));
    EXPECT_TRUE(s.find(QStringLiteral("chapter-prose-back-to-form")));
    EXPECT_EQ(s.find(QStringLiteral("chapter-prose-back-to-form"))->accessibleName(), msg("aiChapterProseBackToForm"));
}

TEST(ChapterProseSheet, StoppingKeepsTheTextWithoutChecksOrReturnsToTheForm) {
    for (const bool afterFirstChunk : {true, false}) {
        SCOPED_TRACE(afterFirstChunk);
        ProseSheet s;
        // With 400 ms between events the second and third chunks are still to come when Stop is
        // pressed. The wait of 900 ms below is long enough for both, at about 400 and 800 ms, so
        // text that still got through would show.
        s.script(proseStream({u8("第一段。"), u8("第二段。"), u8("第三段。")}, true, 400));
        ChapterProseGenerationSheet *sheet = s.open();
        s.click(QStringLiteral("chapter-prose-toolbar-right"));
        if (afterFirstChunk) {
            ASSERT_TRUE(waitUntil([&] { return sheet->generatedText() == u8("第一段。"); }));
        }
        // The same button is now Stop. In the second case no event loop runs between the two
        // clicks, so no chunk has arrived and the sheet goes back to the form.
        s.click(QStringLiteral("chapter-prose-toolbar-right"));
        EXPECT_FALSE(sheet->isGenerating());
        QTest::qWait(900);
        EXPECT_FALSE(sheet->checks().has_value());
        EXPECT_EQ(s.banner(), QString());
        if (afterFirstChunk) {
            EXPECT_EQ(s.shownText(), u8("第一段。"));
            EXPECT_EQ(s.primary()->text(), msg("chapterDetail.draftWrite"));
        } else {
            EXPECT_EQ(s.find<QWidget>(QStringLiteral("chapter-prose-result")), nullptr);
            EXPECT_EQ(s.primary()->text(), msg("aiChapterProseGenerate"));
        }
    }
}

TEST(ChapterProseSheet, ClosingWhileStreamingHangsUpAndChangesNothing) {
    ProseSheet s(fullSummary, u8("旧文。"));
    s.script(proseStream({u8("第一段。"), u8("第二段。"), u8("第三段。")}, true, 400));
    ChapterProseGenerationSheet *sheet = s.open();
    s.click(QStringLiteral("chapter-prose-toolbar-right"));
    ASSERT_TRUE(waitUntil([&] { return sheet->generatedText() == u8("第一段。"); }));
    // While the stream runs the left button is Cancel and closes the sheet. The server must then
    // see the connection drop, and the pause after it gives the remaining chunks time to do harm
    // if they were still handled.
    s.click(QStringLiteral("chapter-prose-toolbar-left"));
    ASSERT_TRUE(s.waitClosed());
    EXPECT_TRUE(waitUntil([&] { return !s.rig.backEnd.server().hangUps().isEmpty(); }));
    QTest::qWait(1000);
    EXPECT_EQ(s.storedBody(), u8("旧文。"));
    EXPECT_FALSE(s.rig.sheetOpen());
}

TEST(ChapterProseSheet, BackToTheFormKeepsChoicesAndInstruction) {
    ProseSheet s;
    s.script(proseStream({u8("雨落。")}));
    ChapterProseGenerationSheet *sheet = s.open();
    s.click(QStringLiteral("chapter-prose-pov-firstPerson"));
    sheet->instructionField()->setPlainText(u8("结尾留下悬念"));
    s.generate();
    const FakeRequest request = s.rig.backEnd.last(QStringLiteral("POST"), fakeai::streamPath);
    // The second message in the request is the user's. It must carry both the typed instruction
    // and the wording for the chosen point of view.
    const QString user = json::toQString((*request.json)["messages"][1]["content"].get<std::string>());
    EXPECT_TRUE(user.contains(u8("结尾留下悬念")));
    EXPECT_TRUE(user.contains(u8("第一人称")));
    s.click(QStringLiteral("chapter-prose-back-to-form"));
    EXPECT_EQ(sheet->generatedText(), QString());
    EXPECT_FALSE(sheet->checks().has_value());
    EXPECT_TRUE(s.find(QStringLiteral("chapter-prose-pov-firstPerson"))->isChecked());
    EXPECT_TRUE(s.find(QStringLiteral("chapter-prose-target-2000"))->isChecked());
    EXPECT_EQ(s.find<QPlainTextEdit>(QStringLiteral("chapter-prose-hint"))->toPlainText(), u8("结尾留下悬念"));
}

TEST(ChapterProseSheet, ControlsAreNamedAndTextIsNeverMarkup) {
    ProseSheet s(u8("<b>概要</b>") + fullSummary);
    // Markup from the model must appear as plain characters. An image tag with a file address
    // would have a rich text view try to load that file.
    const QString hostile = QStringLiteral("<b>粗</b><img src=\"file:///etc/hostname\">");
    s.script(proseStream({hostile}));
    s.open();
    // Run on both the form and the result, as each shows different controls. AutoText is refused
    // because Qt then guesses from the content whether a label is rich text, so a tag in the
    // author's words could be rendered.
    const auto checkNamesAndFormats = [&] {
        for (QAbstractButton *button : s.sheet()->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(s.sheet())) continue;
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
        // Every label decides its format; rich ones carry the author's text escaped.
        for (QLabel *label : s.sheet()->findChildren<QLabel *>()) {
            if (label->text().isEmpty()) continue;
            EXPECT_NE(label->textFormat(), Qt::AutoText) << label->text().toStdString();
            if (label->textFormat() != Qt::PlainText) {
                EXPECT_FALSE(label->text().contains(QStringLiteral("<b>概要</b>")));
            }
        }
    };
    EXPECT_EQ(s.find<QLabel>(QStringLiteral("chapter-prose-summary"))->text(), u8("<b>概要</b>") + fullSummary);
    checkNamesAndFormats();
    s.generate();
    EXPECT_EQ(s.shownText(), hostile);
    checkNamesAndFormats();
}

// ---- Writing

TEST(ChapterProseSheet, WritesReplaceOrAppendOnlyAsTheAuthorChose) {
    const QString draft = u8("雨夜，沈砚开门。");
    enum class Answer { none, replace, append, cancel, dismiss };
    // A body of white space alone counts as empty, so no question is asked and the draft replaces
    // it. Appending puts one blank line between the old text and the draft. Cancelling and
    // dismissing the question both leave the body untouched and the draft still on show.
    const struct {
        const char *name;
        QString body;
        Answer answer;
        QString stored;   // trimmed; the body itself when nothing is written
        bool written;
    } rows[] = {
        {"empty body: replace without asking", QString(), Answer::none, draft, true},
        {"white space only: the draft alone", u8("  \n　 "), Answer::none, draft, true},
        {"one line appended", u8("旧的一行。"), Answer::append, u8("旧的一行。\n\n") + draft, true},
        {"replaced", u8("旧的一行。"), Answer::replace, draft, true},
        {"cancelled", u8("旧的一行。"), Answer::cancel, u8("旧的一行。"), false},
        {"dismissed", u8("旧的一行。"), Answer::dismiss, u8("旧的一行。"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProseSheet s(fullSummary, row.body);
        s.script(proseStream({draft}));
        s.open();
        s.generate();
        s.click(QStringLiteral("chapter-prose-toolbar-right"));
        if (row.answer != Answer::none) {
            AppSheetFrame *question = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                // The topmost frame can still be the drafting sheet itself, so the question is
                // known by its replace button.
                question = AppSheetFrame::topmostIn(s.rig.page.get());
                return question && question->findChild<QPushButton *>(QStringLiteral("chapter-prose-write-replace"));
            }));
            if (row.answer == Answer::dismiss) question->reject();
            else {
                const char *key = row.answer == Answer::replace ? "chapter-prose-write-replace"
                                  : row.answer == Answer::append ? "chapter-prose-write-append"
                                                                 : "chapter-prose-write-cancel";
                question->findChild<QPushButton *>(QString::fromLatin1(key))->click();
            }
        }
        if (row.written) {
            ASSERT_TRUE(s.waitClosed());
            EXPECT_EQ(s.rig.snackText(), msg("chapterDetail.draftApplied"));
            EXPECT_EQ(s.storedBody(), row.stored);
            // The editor under the sheet shows what was written.
            ASSERT_TRUE(waitUntil([&] {
                return s.rig.page->content() && ChapterContentFixture::blockTexts(*s.rig.page->content()).contains(draft);
            }));
        } else {
            // Gives a wrong write time to land before the stored body is read.
            QTest::qWait(300);
            EXPECT_TRUE(s.sheet());
            EXPECT_EQ(s.shownText(), draft);
            EXPECT_FALSE(s.sheet()->isWriting());
            EXPECT_EQ(s.storedBody(), row.stored);
        }
    }
}

TEST(ChapterProseSheet, TextSavedAfterPreparingIsNeverReplacedUnseen) {
    const QString draft = u8("雨夜，沈砚开门。");
    ProseSheet s;
    s.script(proseStream({draft}));
    ChapterProseGenerationSheet *sheet = s.open();
    s.generate();
    // Words reach the chapter after the draft was prepared on an empty body.
    blockingWait(s.rig.fixture.story->saveChapterMarkdown(s.chapterId, u8("外面写的字。")));
    // This write is refused because the body is no longer the empty one the draft was prepared on.
    // The sheet then takes in the current body, so existingChars rises above 0 and the next click
    // asks first and does not simply replace.
    s.click(QStringLiteral("chapter-prose-toolbar-right"));
    ASSERT_TRUE(waitUntil([&] { return s.banner() == msg("aiChapterProseBodyChanged"); }));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isWriting(); }));
    EXPECT_EQ(s.storedBody(), u8("外面写的字。"));
    EXPECT_EQ(s.shownText(), draft);
    EXPECT_GT(sheet->draft()->existingChars, 0);
    // The next write asks against the current body.
    s.click(QStringLiteral("chapter-prose-toolbar-right"));
    AppSheetFrame *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        question = AppSheetFrame::topmostIn(s.rig.page.get());
        return question && question->findChild<QPushButton *>(QStringLiteral("chapter-prose-write-append"));
    }));
    question->findChild<QPushButton *>(QStringLiteral("chapter-prose-write-append"))->click();
    ASSERT_TRUE(s.waitClosed());
    EXPECT_EQ(s.storedBody(), u8("外面写的字。\n\n") + draft);
}

// ---- From the chapter editor

TEST(ChapterProseSheet, DraftFromSummaryOpensAfterTheDetailSheetAndTheEditorReloads) {
    ProseSheet s(fullSummary, u8("旧文。"));
    s.rig.openPage(s.chapterId);
    // A QPointer turns null if the content is destroyed, so it can be compared later without a
    // dangling address.
    const QPointer<ChapterEditorContent> before = s.rig.page->content();
    const std::shared_ptr<bool> done = startDetached(s.rig.page->openChapterSummarySheet());
    ChapterDetailSheet *detail = s.rig.waitForSheet<ChapterDetailSheet>();
    ASSERT_TRUE(detail);
    detail->findChild<QPushButton *>(QStringLiteral("chapter-detail-draft"))->click();
    ChapterProseGenerationSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.sheet()) != nullptr; }));
    EXPECT_EQ(s.rig.sheet<ChapterDetailSheet>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    // The page keeps its content while the drafting sheet is open and has swapped it once the
    // whole flow has ended, here even though the sheet is rejected with nothing written.
    EXPECT_EQ(s.rig.page->content(), before.data());
    AppSheetFrame::topmostIn(s.rig.page.get())->reject();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_NE(s.rig.page->content(), before.data());
}

} // namespace
