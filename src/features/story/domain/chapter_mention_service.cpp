/*
 * Finds character names and tags in chapter text in two separate ways. The scans use patterns and
 * add what they capture to the counts held by the service. The static functions search for one
 * given name and touch no state. A document scan starts from empty counts, while scanning a single
 * text adds to whatever is there.
 */
#include "features/story/domain/chapter_mention_service.h"

#include "features/editor/domain/editor_document.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace inkvale {

namespace {

// The name runs up to the next whitespace, which must be present: "@Ann " yields "Ann", while
// "@Ann" at the end of a text yields nothing yet.
const QRegularExpression &chapterMentionPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("@(\\S+)\\s")));
    return pattern;
}

// A "#" next to another "#" starts no tag, so "## Title" gives none. A tag ends at whitespace,
// another "#" or a comma of either width: "#one#two" gives "one" and "two".
const QRegularExpression &chapterTagPattern() {
    static const QRegularExpression pattern(
        TextRules::scriptPattern(QStringLiteral("(?<!#)#(?!#)([^\\s#\\uff0c,]+)")));
    return pattern;
}

} // namespace

void OrderedTextCounts::add(const QString &key) {
    auto it = _counts.find(key);
    if (it == _counts.end()) {
        _keys.append(key);
        _counts.insert(key, 1);
    } else {
        ++it.value();
    }
}

void OrderedTextCounts::clear() {
    _keys.clear();
    _counts.clear();
}

ChapterMentionService::ChapterMentionService(QSet<QString> existingCharacterNames)
    : _existingCharacterNames(std::move(existingCharacterNames)) {}

void ChapterMentionService::scanDocument(const EditorDocument &document) {
    _characterMentionCounts.clear();
    _tagCounts.clear();
    // Depth first with an explicit stack: each node's text before its children's.
    std::vector<const DocumentNode *> pending{&document.root()};
    while (!pending.empty()) {
        const DocumentNode *node = pending.back();
        pending.pop_back();
        scanText(node->plainText());
        // Pushed in reverse so that the first child is popped first. The counts keep their keys in
        // first-seen order, so this order shows in the result.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(&*child);
    }
}

void ChapterMentionService::scanText(const QString &text) {
    if (text.isEmpty()) return;
    auto mentions = chapterMentionPattern().globalMatch(text);
    while (mentions.hasNext()) _characterMentionCounts.add(mentions.next().captured(1));
    auto tags = chapterTagPattern().globalMatch(text);
    while (tags.hasNext()) _tagCounts.add(tags.next().captured(1));
}

bool ChapterMentionService::mentionsCharacter(const QString &text, const QString &name) {
    const QString needle = QLatin1Char('@') + TextRules::trim(name);
    // Only the "@" is left when the name is blank.
    if (needle.size() == 1) return false;
    // A hit inside a longer name does not end the search: for "Ann" in "@Anna @Ann" the first hit
    // is followed by a letter, and the second one counts.
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype after = at + needle.size();
        if (after >= text.size() || !text.at(after).isLetterOrNumber()) return true;
    }
    return false;
}

namespace {

// A letter or digit of a script that puts spaces between words.
bool spacedWordChar(QChar c) {
    if (!c.isLetterOrNumber()) return false;
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul: return false;
    default: return true;
    }
}

} // namespace

qint64 ChapterMentionService::countNamed(const QString &text, const QString &name, const QStringList &aliases) {
    QStringList terms;
    const auto add = [&terms](const QString &term) {
        const QString trimmed = TextRules::trim(term);
        if (!trimmed.isEmpty() && !terms.contains(trimmed)) terms << trimmed;
    };
    add(name);
    for (const QString &alias : aliases) add(alias);
    if (terms.isEmpty() || text.isEmpty()) return 0;
    std::vector<std::pair<qsizetype, qsizetype>> found;
    for (const QString &term : std::as_const(terms)) {
        // Each edge is judged by the term's own outer character, so a name can need a word
        // boundary on one side and not on the other.
        const bool openEdge = spacedWordChar(term.front());
        const bool closeEdge = spacedWordChar(term.back());
        for (qsizetype at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + 1)) {
            const qsizetype end = at + term.size();
            if (openEdge && at > 0 && spacedWordChar(text.at(at - 1))) continue;
            if (closeEdge && end < text.size() && spacedWordChar(text.at(end))) continue;
            found.emplace_back(at, end);
        }
    }
    // By start, the longest first: "林舟" before its alias "舟" at the same place.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    qint64 count = 0;
    qsizetype covered = 0;
    for (const auto &[start, end] : found) {
        // In "林舟" the name spans 0 to 2 and the alias "舟" 1 to 2. The name is counted and sets
        // covered to 2; the alias starts before that and is skipped, giving 1.
        if (start < covered) continue;
        ++count;
        covered = end;
    }
    return count;
}

void ChapterMentionService::replaceExistingCharacterNames(const QSet<QString> &names) {
    _existingCharacterNames = names;
}

} // namespace inkvale
