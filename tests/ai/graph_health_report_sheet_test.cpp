/*
 * Builds health reports in memory and checks the texts, colours and text formats that the report
 * widgets show for them. The first two tests use sections with fixed texts, so that only the
 * labels around them change with the language. The last one makes its report from codes and
 * arguments in Chinese and displays it in English. In each test the language is set before the
 * content widget is built, and expected colours come from the current theme.
 */
#include "shared_kit_test_support.h"

#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/ai/data/graph_health_sections.h"
#include "features/ai/presentation/graph_health_report_sheet.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

GraphHealthSectionReport sheetSection(const QString &title, qint64 score, QList<GraphHealthFinding> findings = {}) {
    return GraphHealthSectionReport{title, QStringLiteral("计数。"), score, std::move(findings)};
}

// The detail and the suggestion are fixed Chinese text. The suggestion therefore appears
// untranslated after the label of either language, as in "Suggestion: 补齐".
GraphHealthFinding sheetFinding(GraphHealthSeverity severity, const QString &title) {
    return GraphHealthFinding{severity, title, QStringLiteral("细节"), QStringLiteral("补齐")};
}

class GraphHealthReportSheetTest : public ::testing::Test {
protected:
    // Clears the override so that no language choice outlasts the test. This body runs before the
    // member _locale is destroyed.
    ~GraphHealthReportSheetTest() override { AppLanguage::setOverride(std::nullopt); }

    // The real message tables of that locale, as the interface language.
    void language(const char *locale) {
        // The old scope is gone before the new one is built, so scopes follow one another and
        // never overlap.
        _locale.reset();
        _locale.emplace(QString::fromLatin1(locale));
    }
    std::optional<LocaleScope> _locale;

    // Reads the palette, not drawn pixels, so the widgets have to set their text colour through
    // the palette for these checks to see it.
    static QColor textColor(const QWidget *widget) { return widget->palette().color(QPalette::WindowText); }
    static QStringList labelTexts(const QWidget *widget) {
        QStringList texts;
        // findChildren goes down through all levels, so texts of nested cards and tiles are
        // included.
        for (const QLabel *label : widget->findChildren<QLabel *>()) texts << label->text();
        return texts;
    }

    const AppColorScheme &scheme() const { return ThemeService::instance()->theme().scheme; }
};

TEST_F(GraphHealthReportSheetTest, AReportWithoutFindingsReadsAsInfoEverywhere) {
    language("zh_CN");
    // The report's own score is left at its default, and the summary must read 100. With no
    // finding at all, the highest severity falls back to info.
    GraphHealthReport report;
    report.sections = {sheetSection(QStringLiteral("角色资料"), 100), sheetSection(QStringLiteral("节奏树"), 100)};
    GraphHealthReportContent content(report);
    EXPECT_EQ(content.summaryLabel()->text(), QStringLiteral("当前总分 100，最高风险级别为 提示。"));
    EXPECT_EQ(textColor(content.scoreLabel()), scheme().primary);
    EXPECT_TRUE(labelTexts(&content).contains(
        QStringLiteral("本次结果仅用于诊断与人工修整，不会自动修改图谱、正文或角色资料。")));
    // Stops the test here if a card is missing, before the first one is read by index.
    ASSERT_EQ(content.sectionCards().size(), 2);
    for (GraphHealthSectionCard *card : content.sectionCards()) {
        EXPECT_EQ(card->badge()->text(), QStringLiteral("提示 · 100 分"));
        EXPECT_TRUE(labelTexts(card).contains(QStringLiteral("当前未发现明显结构问题。")));
        EXPECT_TRUE(card->findChildren<GraphHealthFindingTile *>().isEmpty());
    }
    // The accessible name joins the section title and the badge text, so a screen reader gets both
    // at once.
    EXPECT_EQ(content.sectionCards()[0]->accessibleName(), QStringLiteral("角色资料 · 提示 · 100 分"));
}

TEST_F(GraphHealthReportSheetTest, ACriticalFindingColoursTheHeaderTheScoreAndItsSection) {
    struct Case {
        const char *locale;
        QString summary;
        QString criticalBadge;
        QString warningBadge;
        QString suggestion;
    };
    const Case cases[] = {
        {"zh_CN", QStringLiteral("当前总分 75，最高风险级别为 严重。"), QStringLiteral("严重 · 62 分"), QStringLiteral("警告 · 88 分"),
         QStringLiteral("建议：补齐")},
        {"en_US", QStringLiteral("Overall score 75 with highest severity Critical."), QStringLiteral("Critical · 62"),
         QStringLiteral("Warning · 88"), QStringLiteral("Suggestion: 补齐")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        language(c.locale);
        GraphHealthReport report;
        report.score = 75;
        // The first section holds a critical finding and a warning, and its badge must follow the
        // worse of the two. The second has only a warning and keeps the warning colour, while the
        // header's score takes the error colour from the worst finding of the whole report.
        report.sections = {sheetSection(QStringLiteral("战力"), 62,
                                   {sheetFinding(GraphHealthSeverity::critical, QStringLiteral("<b>倒挂</b>")),
                                    sheetFinding(GraphHealthSeverity::warning, QStringLiteral("重复"))}),
                           sheetSection(QStringLiteral("世界"), 88, {sheetFinding(GraphHealthSeverity::warning, QStringLiteral("偏少"))})};
        GraphHealthReportContent content(report);
        EXPECT_EQ(content.summaryLabel()->text(), c.summary);
        EXPECT_EQ(textColor(content.scoreLabel()), scheme().error);
        const GraphHealthSectionCard *critical = content.sectionCards()[0];
        const GraphHealthSectionCard *warning = content.sectionCards()[1];
        EXPECT_EQ(critical->badge()->text(), c.criticalBadge);
        EXPECT_EQ(textColor(critical->badge()), scheme().error);
        EXPECT_EQ(warning->badge()->text(), c.warningBadge);
        EXPECT_EQ(textColor(warning->badge()), scheme().tertiary);

        // The tiles are expected in the order of the findings, so the first one is the critical
        // finding.
        const QList<GraphHealthFindingTile *> tiles = critical->findChildren<GraphHealthFindingTile *>();
        ASSERT_EQ(tiles.size(), 2);
        EXPECT_FALSE(tiles[0]->accessibleName().isEmpty());
        // Author text is never read as markup.
        const QLabel *title = tiles[0]->findChild<QLabel *>(QStringLiteral("graph-health-finding-title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), QStringLiteral("<b>倒挂</b>"));
        // The text check above cannot show this alone, since text() returns the raw string in any
        // format. With its default format a QLabel would detect the tag and show bold text.
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(tiles[0]->findChild<QLabel *>(QStringLiteral("graph-health-finding-suggestion"))->text(), c.suggestion);
        // The rule holds for each label with text, in the header as well as in the cards.
        for (const QLabel *label : content.findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }
    }
}

} // namespace

namespace {

TEST_F(GraphHealthReportSheetTest, AReportMadeInOneLanguageIsShownInTheInterfaceLanguage) {
    language("zh_CN");
    GraphHealthReport report;
    // The helpers take a code and named arguments instead of finished sentences, which is what
    // lets the same finding be told in another language later.
    report.sections << graph_health::buildSection(
        100,
        {graph_health::finding(GraphHealthSeverity::warning, QStringLiteral("TooManyLeads"),
                               {{QStringLiteral("leads"), QStringLiteral("3")}})},
        QStringLiteral("Characters"),
        {{QStringLiteral("count"), QStringLiteral("4")}, {QStringLiteral("leads"), QStringLiteral("3")},
         {QStringLiteral("secondary"), QStringLiteral("0")}},
        QStringLiteral("character"));
    // Confirms that the stored title is Chinese. Without this the English checks below could pass
    // on a report that had been English from the start.
    ASSERT_EQ(report.sections.first().findings.first().title, QStringLiteral("主角层偏多"));

    // Only the language changes; the report is not built again, so the widgets have to produce the
    // English texts from what it holds.
    language("en");
    GraphHealthReportContent content(report);
    ASSERT_EQ(content.sectionCards().size(), 1);
    const QStringList texts = labelTexts(content.sectionCards().first());
    EXPECT_TRUE(texts.contains(QStringLiteral("Characters"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("4 formal characters, 3 leads, 0 secondary leads.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Too many lead-tier characters")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3 characters are marked as leads, which may dilute the narrative center.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Suggestion: Unless this is an ensemble story, narrow it to 1-2 leads and "
                                              "move the rest to secondary lead or supporting.")));
    // U+4E00 to U+9FFF is the main block of Chinese characters, so a single one left over from the
    // stored texts fails the test.
    for (const QString &text : texts) {
        for (const QChar c : text) EXPECT_FALSE(c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) << text.toStdString();
    }
}

} // namespace
