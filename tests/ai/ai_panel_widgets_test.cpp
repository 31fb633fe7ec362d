// The AI sheet kit, the context preview and the pure parts of the writing controls, on the
// offscreen platform in English.
#include "ai_test_support.h"
#include "features/ai/domain/ai_context_manifest.h"
#include "features/ai/presentation/ai_context_preview.h"
#include "features/ai/presentation/ai_panel_writing_controls.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared_kit_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Looks the key up in the running catalogue, so expected texts follow the translations instead of
// repeating them. It must be called while the fixture's locale is in force.
QString kitMsg(const char *key, const QHash<QString, QString> &named = {}) { return appText(QString::fromLatin1(key), named); }

// The key is the label behind a "kit." prefix, which is no source name of the catalogue, so the
// preview falls back to the label: block "A" is shown as "A". A loaded count of 0 stands for "no
// count to show".
ContextBlock kitBlock(const QString &label, bool enabled, qint64 tokens, const QString &content = {}, qint64 loaded = 0,
                   bool smart = false) {
    ContextBlock b;
    b.key = QStringLiteral("kit.") + label;
    b.label = label;
    b.enabled = enabled;
    b.tokens = tokens;
    b.content = content;
    b.loaded = loaded;
    b.smartFiltered = smart;
    return b;
}

// The reason is derived from the label, so a row's second line can be foretold: "Out" gives "Out"
// and then "reason of Out". The key is left at its default, which makes the label the shown name.
AiContextManifestEntry kitEntry(const QString &label, bool included, qint64 tokens = 0, qint64 loaded = 0) {
    AiContextManifestEntry e;
    e.label = label;
    e.included = included;
    e.reason = QStringLiteral("reason of ") + label;
    e.tokens = tokens;
    e.loaded = loaded;
    return e;
}

// The text of each row as shown, with the markup taken out.
QStringList kitRows(const AiContextPreview &preview) {
    QStringList rows;
    // The preview hands out its marker labels together with the text labels. Skipping the markers
    // keeps one list item for a source, so that row sizes and indexes in the tests stay
    // meaningful.
    for (QLabel *label : preview.rowTexts()) {
        if (label->objectName() == QLatin1String("aiContextMarker")) continue;
        QTextDocument document;
        // Rich text has to pass through a document to resolve tags and entities as the screen
        // does. A plain label must not, because setHtml would swallow anything in it that looks
        // like a tag.
        if (label->textFormat() == Qt::RichText) {
            document.setHtml(label->text());
            rows << document.toPlainText();
        } else {
            rows << label->text();
        }
    }
    return rows;
}

// The counterpart of kitRows: it keeps the labels which that function skips. In a block preview
// both lists run in block order, so marker 1 belongs to row 1.
QStringList kitMarkers(const AiContextPreview &preview) {
    QStringList found;
    for (QLabel *label : preview.rowTexts()) {
        if (label->objectName() == QLatin1String("aiContextMarker")) found << label->text();
    }
    return found;
}

// Both the widgets and the expected texts read the catalogue at the moment they are built, so the
// locale has to be set before a test body starts. A member of the fixture does that.
class AiPanelWidgetsTest : public ::testing::Test {
protected:
    test::LocaleScope locale{QStringLiteral("en")};
};

// ---- Context preview

TEST_F(AiPanelWidgetsTest, BlockPreviewCountsOnlyEnabledBlocksAndCutsContentAtFiftyUnits) {
    // The two strings sit on either side of the limit. The character is a single UTF-16 unit, so
    // 50 of them pass whole while 51 are cut to the first 50 with "..." behind.
    const QString fifty(50, QChar(u'字'));
    const QString fiftyOne(51, QChar(u'字'));
    AiContextPreview preview({kitBlock(QStringLiteral("A"), true, 30, fifty, 2, true), kitBlock(QStringLiteral("B"), false, 99, fiftyOne),
                              kitBlock(QStringLiteral("C"), true, 12)},
                             std::nullopt, false);
    EXPECT_EQ(preview.titleText(), kitMsg("aiContextPreviewTitle"));
    // Blocks A and C are enabled, giving a count of 2 and 30 + 12 = 42 tokens. The 99 tokens of
    // the disabled B stay out of the sum, although B still has its row and its content below.
    EXPECT_EQ(preview.summaryText(), kitMsg("aiContextPreviewSummary", {{"count", "2"}, {"tokens", "42"}}));
    EXPECT_EQ(kitMarkers(preview), (QStringList{"✓", "○", "✓"}));
    const QStringList rows = kitRows(preview);
    ASSERT_EQ(rows.size(), 3);
    // The order of the parts is fixed: name, smart filter label, loaded count, then the content on
    // a new line.
    EXPECT_EQ(rows[0], QStringLiteral("A") + kitMsg("aiContextSmartFilterLabel") + kitMsg("aiContextLoadedCount", {{"count", "2"}}) +
                           QStringLiteral("\n") + fifty);
    EXPECT_EQ(rows[1], QStringLiteral("B\n") + fifty + QStringLiteral("..."));
    // With no content and nothing loaded, the row is the bare name, without a trailing line break.
    EXPECT_EQ(rows[2], QStringLiteral("C"));
    // The card starts collapsed; its header opens it.
    EXPECT_TRUE(preview.body()->isHidden());
    preview.headerButton()->click();
    // The preview itself is not shown in this test, so isVisible would be false either way.
    // isHidden reads the body's own flag, which the header toggles.
    EXPECT_FALSE(preview.body()->isHidden());
    const QFont markerFont = preview.findChild<QLabel *>(QStringLiteral("aiContextMarker"))->font();
    EXPECT_EQ(markerFont.pointSize(), 12);
}

TEST_F(AiPanelWidgetsTest, EmptyPreviewStillShowsItsHeaderWithZeros) {
    // No blocks and no manifest is a valid input: the summary is still built, from zero counts.
    AiContextPreview preview({}, std::nullopt, false);
    EXPECT_EQ(preview.summaryText(), kitMsg("aiContextPreviewSummary", {{"count", "0"}, {"tokens", "0"}}));
    EXPECT_TRUE(kitRows(preview).isEmpty());
}

TEST_F(AiPanelWidgetsTest, ManifestPreviewGroupsEntriesAndShowsBareLabelsWithoutCounts) {
    AiContextManifest manifest;
    AiContextManifestEntry withPreview = kitEntry(QStringLiteral("In"), true, 40, 3);
    // The spaces around the preview text are there to be trimmed: the expected row ends in the
    // bare chapter name.
    withPreview.preview = QStringLiteral("  第一章 ");
    withPreview.smartFiltered = true;
    manifest.entries = {withPreview, kitEntry(QStringLiteral("Out"), false), kitEntry(QStringLiteral("Zero"), true)};
    // Once a manifest is given, the blocks are not used for the list: the block "ignored" adds
    // neither a row nor its 5 tokens to the expected summary.
    AiContextPreview preview({kitBlock(QStringLiteral("ignored"), true, 5)}, manifest, false);
    EXPECT_EQ(preview.titleText(), kitMsg("aiContextManifestTitle"));
    // "In" and "Zero" are included and "Out" is not, hence 2 and 1. The tokens are 40 + 0, since
    // "Zero" carries none.
    EXPECT_EQ(preview.summaryText(),
              kitMsg("aiContextManifestSummary", {{"included", "2"}, {"excluded", "1"}, {"tokens", "40"}}));
    // The entries arrive as In, Out, Zero and are regrouped under the two headings, keeping their
    // order within a group. "Zero" shows neither a loaded count nor a token estimate, because both
    // are 0.
    EXPECT_EQ(kitRows(preview),
              (QStringList{kitMsg("aiContextIncludedTitle"),
                           QStringLiteral("In") + kitMsg("aiContextLoadedCount", {{"count", "3"}}) +
                               kitMsg("aiContextTokenEstimate", {{"tokens", "40"}}) + kitMsg("aiContextSmartFilterSuffix") +
                               QStringLiteral("\nreason of In\n第一章"),
                           QStringLiteral("Zero\nreason of Zero"), kitMsg("aiContextExcludedTitle"),
                           QStringLiteral("Out\nreason of Out")}));
}

// What the preview lists is what the request carries, each source under its name in the
// interface's language: the text around the caret too, and never a source's key.
TEST_F(AiPanelWidgetsTest, ThePreviewNamesEverySourceSentAndNoKey) {
    // Enabled and loaded follow from the content, so an empty source is off with 0 loaded and a
    // filled one is on with 1. The token figure is simply the length: "Mara: a sailor" counts 14.
    const auto block = [](const char *key, const QString &label, const QString &content) {
        ContextBlock b;
        b.key = QString::fromLatin1(key);
        b.label = label;
        b.content = content;
        b.enabled = !content.isEmpty();
        b.loaded = content.isEmpty() ? 0 : 1;
        b.tokens = content.size();
        return b;
    };
    // As the assembler leaves them: empty sources labelled with their keys, filled ones in Chinese.
    const QList<ContextBlock> blocks = {
        block("currentChapter", QStringLiteral("当前章节"), QStringLiteral("第三章 灯塔")),
        block("chapterSummaries", QStringLiteral("chapterSummaries"), QString()),
        block("chapterFulltext", QStringLiteral("chapterFulltext"), QString()),
        block("character", QStringLiteral("角色"), QStringLiteral("Mara: a sailor")),
    };
    // Text stands before the caret and none after it. This is passed to the builder apart from the
    // blocks, so the nearbyText entry checked below cannot come from the block list.
    const AiSelectionLocalContext around{QStringLiteral("The fog thickened over the harbour."), QString()};
    const AiContextManifest manifest = AiContextManifestBuilder::build(
        blocks, ContinuePromptConfig{}, std::nullopt, AiFunctionType::continueWriting, QString(), around);
    // Both ways of building the preview, with the manifest and from blocks alone, are joined into
    // one text. A check that something is absent therefore covers both, while a check that
    // something is present is met by either.
    const QString shown = kitRows(AiContextPreview(blocks, manifest, true)).join(QLatin1Char('\n')) +
                          kitRows(AiContextPreview(blocks, std::nullopt, true)).join(QLatin1Char('\n'));
    for (const AiContextManifestEntry &entry : manifest.entries) {
        SCOPED_TRACE(entry.key.toStdString());
        // The word boundaries keep a key from matching inside a longer word, and the match is
        // case-sensitive, so a catalogue name such as "Character" does not count as the key
        // "character".
        EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("\\b") + entry.key + QStringLiteral("\\b"))))
            << "a raw key is shown";
        EXPECT_TRUE(shown.contains(AiContextPreview::sourceName(entry.key, entry.label)));
        // The manifest's own Chinese labels never reach an English screen: each source goes by its catalogue name.
        if (entry.label.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) {
            EXPECT_FALSE(shown.contains(entry.label)) << "the manifest's Chinese label is shown";
        }
    }
    EXPECT_TRUE(shown.contains(kitMsg("aiPromptSourceChapterSummaries")));
    EXPECT_TRUE(shown.contains(kitMsg("aiPromptSourceCharacter")));
    EXPECT_FALSE(shown.contains(QStringLiteral("角色"))) << "an English preview names sources in English";
    // The text before the caret goes out with the request: it is listed, with what it holds.
    const auto nearby = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                                     [](const AiContextManifestEntry &entry) { return entry.key == QLatin1String("nearbyText"); });
    // This has to be an ASSERT: the lines below dereference the iterator, which must not be the
    // end.
    ASSERT_NE(nearby, manifest.entries.end());
    EXPECT_TRUE(nearby->included);
    // A count of 1 has a message of its own, whereas 2 and 3 in the tests above use the general
    // one. The count follows the name directly, with no separator added here.
    EXPECT_TRUE(shown.contains(kitMsg("aiPromptSourceNearbyText") + kitMsg("aiContextLoadedCountOne", {{"count", "1"}})));
    EXPECT_TRUE(shown.contains(QStringLiteral("The fog thickened over the harbour.")));
}

TEST_F(AiPanelWidgetsTest, OnlyExcludedEntriesStartWithTheExcludedHeadingAndEmbeddedHasNoHeader) {
    AiContextManifest manifest;
    manifest.entries = {kitEntry(QStringLiteral("Out"), false)};
    AiContextPreview preview({}, manifest, true);
    // The embedded form has no header that could open it, so its body must be visible from the
    // start and its title is empty.
    EXPECT_EQ(preview.headerButton(), nullptr);
    EXPECT_TRUE(preview.titleText().isEmpty());
    // With nothing included, the heading for included sources is left out too, rather than
    // standing above an empty group.
    EXPECT_EQ(kitRows(preview).first(), kitMsg("aiContextExcludedTitle"));
    EXPECT_FALSE(preview.body()->isHidden());
}

// Story and AI text enters the row's markup escaped: tags show as text, nothing loads.
TEST_F(AiPanelWidgetsTest, MarkupInLabelsAndContentIsShownLiterally) {
    const QString hostile = QStringLiteral("<b>粗</b><img src=\"file:///etc/hostname\">");
    AiContextPreview preview({kitBlock(hostile, true, 1, hostile)}, std::nullopt, true);
    // kitRows renders the markup before comparing, so an unescaped tag would vanish from the text
    // and fail here. The string is 40 units long, below the limit of 50, and so cutContent adds no
    // dots.
    EXPECT_EQ(kitRows(preview), (QStringList{hostile + QStringLiteral("\n") + AiContextPreview::cutContent(hostile)}));
}

// ---- Sheet kit

TEST_F(AiPanelWidgetsTest, StateCardShowsItsActionOnlyWithLabelAndCallback) {
    const auto noop = [] {};
    // A label of spaces counts as no label. The label is trimmed before it is tested and shown,
    // which is why " Retry " comes out as "Retry" further down.
    AiStateCard blank(QStringLiteral("autoAwesome"), QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("   "), noop);
    EXPECT_EQ(blank.actionButton(), nullptr);
    AiStateCard noCallback(QStringLiteral("autoAwesome"), QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Retry"));
    EXPECT_EQ(noCallback.actionButton(), nullptr);
    AiStateCard full(QStringLiteral("autoAwesome"), QStringLiteral("T"), QStringLiteral("M"), QStringLiteral(" Retry "), noop);
    ASSERT_NE(full.actionButton(), nullptr);
    EXPECT_EQ(full.actionButton()->text(), QStringLiteral("Retry"));
    // loadingCard returns a raw pointer to a card without a parent here, so the test takes
    // ownership. In such a card the spinner stands in the icon's place.
    std::unique_ptr<AiStateCard> loading(AiStateCard::loadingCard(QStringLiteral("T"), QStringLiteral("M")));
    EXPECT_NE(loading->spinner(), nullptr);
    EXPECT_EQ(loading->iconLabel(), nullptr);
}

TEST_F(AiPanelWidgetsTest, BannerAndResultActionsDisableButtonsWithoutCallbacks) {
    AiStatusBanner banner(QStringLiteral("<b>x</b>"), AiStatusTone::error, 0, QStringLiteral("Open"));
    // Unlike the state card, which leaves the button out, the banner keeps a labelled button
    // without a callback and disables it.
    ASSERT_NE(banner.actionButton(), nullptr);
    EXPECT_FALSE(banner.actionButton()->isEnabled());
    // Plain text format makes the tags in the message show as they were written.
    EXPECT_EQ(banner.messageLabel()->textFormat(), Qt::PlainText);

    const auto noop = [] {};
    // The first callback belongs to the accept button and is empty here, so that button is
    // disabled. The labels are catalogue keys and run in another order: reject, retry, accept.
    AiResultActions actions({}, noop, noop, QStringLiteral("aiWritingKeepOriginal"), QStringLiteral("aiWritingTryAgain"),
                            QStringLiteral("aiWritingReplaceOriginal"));
    EXPECT_FALSE(actions.acceptButton()->isEnabled());
    EXPECT_TRUE(actions.rejectButton()->isEnabled());
    EXPECT_TRUE(actions.retryButton()->isEnabled());
    // Reject and retry are checked by tooltip and accessible name, the accept button by its
    // visible text.
    EXPECT_EQ(actions.rejectButton()->toolTip(), kitMsg("aiWritingKeepOriginal"));
    EXPECT_EQ(actions.retryButton()->accessibleName(), kitMsg("aiWritingTryAgain"));
    EXPECT_EQ(actions.acceptButton()->text(), kitMsg("aiWritingReplaceOriginal"));
    EXPECT_GE(actions.rejectButton()->minimumWidth(), 48);
    EXPECT_GE(actions.rejectButton()->minimumHeight(), 40);
}

TEST_F(AiPanelWidgetsTest, StreamingTextCaretAndSelectability) {
    AiStreamingText streaming(QStringLiteral("他推开门"), true);
    // A text size of 20 gives a caret height of 24 below, a factor of 1.2. The height of 16.8
    // without a given size fits a size of 14. QSizeF compares with a tolerance, so the fraction
    // does no harm.
    EXPECT_EQ(streaming.caretSize(), QSizeF(2, 16.8));
    EXPECT_FALSE(streaming.isSelectable());
    ASSERT_NE(streaming.caretAnimation(), nullptr);
    // In Qt a loop count of -1 means that the animation runs until it is stopped.
    EXPECT_EQ(streaming.caretAnimation()->loopCount(), -1);
    EXPECT_EQ(streaming.caretAnimation()->state(), QAbstractAnimation::Running);
    // Chunks are joined on as plain text, so a tag inside one must reappear letter by letter.
    streaming.appendChunk(QStringLiteral("，<img src=\"file:///etc/hostname\">"));
    EXPECT_EQ(streaming.textView()->toPlainText(), QStringLiteral("他推开门，<img src=\"file:///etc/hostname\">"));
    AiStreamingText sized(QStringLiteral("x"), true, 20.0);
    EXPECT_EQ(sized.caretSize(), QSizeF(2, 24));
    // A completed text is the other end state: selectable and without a caret. The factory's
    // result has no parent here, so the test owns it.
    std::unique_ptr<AiStreamingText> done(AiStreamingText::completed(QStringLiteral("完")));
    EXPECT_TRUE(done->isSelectable());
    EXPECT_EQ(done->caret(), nullptr);
}

TEST_F(AiPanelWidgetsTest, BillingFeedbackFormatsCredits) {
    // Whole amounts show no decimals and others show two: 3 gives "3", 2.5 gives "2.50". A missing
    // balance selects the shorter message, and a charge of 0 is still reported as "0".
    const struct {
        double units;
        std::optional<double> balance;
        QString expected;
    } cases[] = {
        {3, std::nullopt, kitMsg("aiBillingSettled", {{"units", "3"}})},
        {2.5, 97.5, kitMsg("aiBillingSettledWithBalance", {{"units", "2.50"}, {"balance", "97.50"}})},
        {0, std::nullopt, kitMsg("aiBillingSettled", {{"units", "0"}})},
    };
    for (const auto &c : cases) {
        AiBillingResult result;
        result.billedUnits = c.units;
        result.balance = c.balance;
        EXPECT_EQ(aiBillingSettlementMessage(result), c.expected) << c.units;
    }
}

// ---- Writing controls

TEST_F(AiPanelWidgetsTest, RatioLabelsAndKeptPresets) {
    // The flag chooses the form: true gives a percentage, 0.6 becoming "60%", and false gives a
    // factor with one decimal, even for whole numbers.
    EXPECT_EQ(writingRatioLabel(0.6, true), QStringLiteral("60%"));
    EXPECT_EQ(writingRatioLabel(1.5, false), QStringLiteral("1.5×"));
    EXPECT_EQ(writingRatioLabel(2, false), QStringLiteral("2.0×"));
    EXPECT_EQ(writingRatioLabel(3, false), QStringLiteral("3.0×"));
    const QList<double> expand{1.2, 1.5, 2, 2.5, 3};
    // A preset is kept while source times ratio stays within 1200, the limit included: 400 × 3 =
    // 1200 stays. For 500, 2 gives 1000 and stays, 2.5 gives 1250 and goes. For 1100, even 1.2
    // gives 1320, so nothing is left.
    const struct {
        qint64 source;
        QList<double> kept;
    } cases[] = {{400, {1.2, 1.5, 2, 2.5, 3}}, {500, {1.2, 1.5, 2}}, {900, {1.2}}, {1100, {}}};
    for (const auto &c : cases) {
        EXPECT_EQ(writingKeptRatioPresets(AiExpandRequest::forRatio(1200, c.source, 1.5), expand, 1200), c.kept) << c.source;
    }
    // Condense reads from the smallest share up.
    EXPECT_EQ(writingKeptRatioPresets(AiExpandRequest::forRatio(1200, 400, 0.6), {0.8, 0.6, 0.4, 0.2}, 1200),
              (QList<double>{0.2, 0.4, 0.6, 0.8}));
    // 1.75 lies exactly between 1.5 and 2, and the tie goes to the smaller preset, which also
    // comes first.
    EXPECT_DOUBLE_EQ(writingNearestPreset({1.2, 1.5, 2}, 1.75), 1.5);
}

TEST_F(AiPanelWidgetsTest, ChipLabelsFollowTheirTables) {
    // The same value has a different text in the retry table and in the focus table, so the two
    // lookups are not interchangeable.
    EXPECT_EQ(writingRetryLabel(QStringLiteral("dialogue")), kitMsg("aiExpandRetryDialogue"));
    EXPECT_EQ(writingSingleFocusLabel(QStringLiteral("dialogue")), kitMsg("aiWritingContinueDialogue"));
    EXPECT_EQ(writingRetryLabel(QStringLiteral("shorter")), kitMsg("aiWritingRetryShorter"));
    // A value that its table lacks is returned as it is: "plot" for retries, "delicate" for the
    // focus.
    EXPECT_EQ(writingRetryLabel(QStringLiteral("plot")), QStringLiteral("plot"));
    EXPECT_EQ(writingSingleFocusLabel(QStringLiteral("delicate")), QStringLiteral("delicate"));
}

} // namespace
