// One word for one thing: the shipped message tables keep to the glossary's terms
// (src/l10n/inventory/glossary.md), and where one language names a glossary thing the other
// language's text of the same key names it with its own term.
#include "app/platform/app_asset_bundle.h"
#include "shared/data/json_support.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Both tables map a message key to its text with the placeholders already cut out, so a pattern
// run over a value sees wording only.
struct Tables {
    QHash<QString, QString> en;
    QHash<QString, QString> zh;
};

// Entries whose value is not a string are dropped, so such a key looks absent to both tests.
// Cutting the placeholders turns "{beats} minor rhythms" into " minor rhythms", which no longer
// trips the retired word "beats".
QHash<QString, QString> loadTable(const QString &lang) {
    QHash<QString, QString> texts;
    const Json table = json::parseBytes(ResourceAssetBundle().load(QStringLiteral("assets/l10n/%1.json").arg(lang)));
    for (const auto &[key, value] : table.items()) {
        if (value.is_string()) {
            // Placeholder names ({beats}, {stages}) are code, not wording.
            texts.insert(json::toQString(key),
                         json::toQString(value.get<std::string>()).remove(QRegularExpression(QStringLiteral("\\{[^}]*\\}"))));
        }
    }
    return texts;
}

// Parsed once on first use and shared by both tests, which only read it.
const Tables &tables() {
    static const Tables t{loadTable(QStringLiteral("en")), loadTable(QStringLiteral("zh"))};
    return t;
}

// Labels whose wording is fixed by the product and kept as it stands.
const QSet<QString> &fixedWording() {
    // Both tests skip these keys in both languages, so a key added here loses the retired-word
    // check as well as the pairing check.
    static const QSet<QString> keys{QStringLiteral("rhythmTree.toolbar.addAct"), QStringLiteral("rhythmTree.toolbar.addBeat"),
                                    QStringLiteral("workPlotNoBeats"), QStringLiteral("workPlotBeatCount"),
                                    // The summary ladder's note, as the outline service writes it.
                                    QStringLiteral("aiRunNoticeRangesAligned")};
    return keys;
}

// The patterns are UTF-8 because some are Chinese. Those carry no \b, since Chinese text puts no
// spaces between words and the term has to match inside a longer run.
QRegularExpression termPattern(const char *pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
}

// The flag picks the table to search; the pattern is both matched and printed in the fault next to
// the wording to use instead.
struct RetiredTerm {
    bool english;
    const char *pattern;
    const char *insteadSay;
};

TEST(MessageTermsTest, RetiredWordsForGlossaryThingsAreGone) {
    const RetiredTerm retired[] = {
        {true, R"(\bacts?\b)", "major rhythm"},
        {true, R"(\bbeats?\b)", "minor rhythm"},
        {true, R"(\be-mail\b)", "email"},
        {false, "阶段", "大节奏 (outline level) or 境界 (power stage)"},
        {false, "节拍", "小节奏"},
        {false, "章节摘要", "章节概要"},
        {false, "电子邮件", "邮箱"},
    };
    QStringList faults;
    for (const RetiredTerm &term : retired) {
        const QRegularExpression pattern = termPattern(term.pattern);
        const auto &table = term.english ? tables().en : tables().zh;
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (!fixedWording().contains(it.key()) && pattern.match(it.value()).hasMatch()) {
                faults << QStringLiteral("%1: \"%2\" says %3, the glossary says %4")
                              .arg(it.key(), it.value(), QString::fromUtf8(term.pattern), QString::fromUtf8(term.insteadSay));
            }
        }
    }
    // QHash iterates in an unspecified order that can change between runs; sorting keeps the
    // failure report comparable.
    faults.sort();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Walks the English table and looks up the same key in the Chinese one. A text with "major rhythm"
// in English and "大节奏" in Chinese passes, as does a key where neither appears; one without the
// other is a fault. How often a term occurs is not compared.
TEST(MessageTermsTest, BothLanguagesNameTheSameThing) {
    const struct {
        const char *english;
        const char *chinese;
    } pairs[] = {
        {R"(\bmajor rhythms?\b)", "大节奏"},
        {R"(\bminor rhythms?\b)", "小节奏"},
        {R"(\bstages?\b)", "境界"},
    };
    QStringList faults;
    for (const auto &pair : pairs) {
        const QRegularExpression english = termPattern(pair.english);
        const QRegularExpression chinese = termPattern(pair.chinese);
        for (auto it = tables().en.constBegin(); it != tables().en.constEnd(); ++it) {
            // Reading a missing key from a const QHash gives an empty string, which would be
            // reported whenever the English text names the term. A key that only one table has is
            // left out here.
            if (fixedWording().contains(it.key()) || !tables().zh.contains(it.key())) {
                continue;
            }
            const QString &zh = tables().zh[it.key()];
            if (english.match(it.value()).hasMatch() != chinese.match(zh).hasMatch()) {
                faults << QStringLiteral("%1: \"%2\" / \"%3\" name %4 / %5 on one side only")
                              .arg(it.key(), it.value(), zh, QString::fromUtf8(pair.english), QString::fromUtf8(pair.chinese));
            }
        }
    }
    faults.sort();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
