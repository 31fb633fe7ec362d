#include "features/story/domain/chapter_mention_service.h"

#include "features/editor/domain/editor_document.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <vector>

namespace inkvale {

namespace {

const QRegularExpression &chapterMentionPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("@(\\S+)\\s")));
    return pattern;
}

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
    if (needle.size() == 1) return false;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype after = at + needle.size();
        if (after >= text.size() || !text.at(after).isLetterOrNumber()) return true;
    }
    return false;
}

void ChapterMentionService::replaceExistingCharacterNames(const QSet<QString> &names) {
    _existingCharacterNames = names;
}

} // namespace inkvale
