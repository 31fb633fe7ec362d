/*
 * Builds the text that a chosen tag or character name adds at the caret and applies it to the
 * editor state as a transaction. For a tag, the text before the caret and the block type decide
 * the separators, and blanks before the caret may be replaced. The attempt to turn the paragraph
 * into a scene block comes last, because it reads the state the insertion left and merges into
 * that undo step.
 */
#include "features/editor/domain/novel_scene_insertion.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_text_patterns.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

bool isSceneBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000); }

QString withoutTrailingSceneBlanks(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && isSceneBlank(text.at(end - 1))) --end;
    return text.left(end);
}

} // namespace

bool shouldUseHalfWidthPunctuation(const EditorState &state) {
    const auto &selection = state.selection();
    if (!selection || !selection->isCollapsed()) return false;
    const DocumentNode *node = state.document().nodeAt(selection->start.path);
    const QString text = node ? node->plainText() : QString();
    const int caret = std::clamp(selection->start.offset, 0, int(text.size()));
    // Scans backwards and lets the first character that is not whitespace decide: after "ok, " the
    // comma gives true, after "好 " the Chinese character gives false. A missing node counts as
    // empty text and gives false.
    for (int i = caret - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (TextRules::isWhitespace(c.unicode())) continue;
        return c.unicode() <= 126;
    }
    return false;
}

// In a scene block, tag B becomes "#B，" on an empty line or after "#A，", and "，#B，" after "#A", so
// that exactly one comma separates two tags. In other blocks it becomes "#B " or, after text, " #B
// ": the marker pattern accepts a sign only at the start or after whitespace.
QString buildSceneInsertionText(bool inSceneBlock, const QString &tag, const QString &textBefore) {
    const QString t = withoutTrailingSceneBlanks(textBefore);
    const QString comma = QStringLiteral("，");
    if (t.isEmpty()) return QLatin1Char('#') + tag + (inSceneBlock ? comma : QStringLiteral(" "));
    if (!inSceneBlock) return QStringLiteral(" #") + tag + QLatin1Char(' ');
    if (t.endsWith(comma) || t.endsWith(QLatin1Char(','))) return QLatin1Char('#') + tag + comma;
    return comma + QLatin1Char('#') + tag + comma;
}

QString buildCharacterMentionText(bool atParagraphStart, const QString &name) {
    return (atParagraphStart ? QStringLiteral("@") : QStringLiteral(" @")) + name + QLatin1Char(' ');
}

// " late  night " becomes "late-night"; the marker pattern accepts a hyphen between name
// characters, so the result can still be read as one name.
QString sceneTagFromText(const QString &text) {
    static const QRegularExpression blanks(QLatin1Char('[') + TextRules::whitespaceClassBody() + QStringLiteral("]+"));
    return TextRules::trim(text).replace(blanks, QStringLiteral("-"));
}

bool isAtParagraphStart(const EditorState &state) {
    const auto &selection = state.selection();
    return selection && selection->isCollapsed() && selection->start.offset == 0;
}

bool insertCharacterMention(EditorState &state, const QString &name) {
    const auto &selection = state.selection();
    if (!selection || !selection->isCollapsed()) return false;
    const TextPosition caret = selection->start;
    const QString text = buildCharacterMentionText(isAtParagraphStart(state), name);
    EditorTransaction transaction;
    transaction.insertText(caret.path, caret.offset, text);
    transaction.setSelectionAfter(TextSelection::caret(caret.path, caret.offset + int(text.size())));
    return state.apply(std::move(transaction));
}

bool insertSceneTag(EditorState &state, const QString &tag) {
    const auto &selection = state.selection();
    if (!selection || !selection->isCollapsed()) return false;
    const TextPosition caret = selection->start;
    const DocumentNode *node = state.document().nodeAt(caret.path);
    if (!node || !node->hasText()) return false;
    const QString text = node->plainText();
    // The clamped offset is used from here on, so the split of the text and the edit positions
    // stay inside the block.
    const int offset = std::clamp(caret.offset, 0, int(text.size()));
    const bool inScene = node->type == BlockTypes::sceneParagraph;
    const QString before = text.left(offset);
    const QString inserted = buildSceneInsertionText(inScene, sceneTagFromText(tag), before);
    // A blank between two tags of a scene line would make the stored line prose again.
    const int blanks = inScene ? int(before.size() - withoutTrailingSceneBlanks(before).size()) : 0;
    // For "#A" plus two blanks with the caret at 4, `at` is 2: the blanks go, "，#B，" is inserted
    // at 2 and the caret lands at 6. The deletion starts at `at`, so that offset means the same
    // place before and after it.
    const int at = offset - blanks;
    EditorTransaction transaction;
    if (blanks > 0) transaction.deleteText(caret.path, at, blanks);
    transaction.insertText(caret.path, at, inserted);
    transaction.setSelectionAfter(TextSelection::caret(caret.path, at + int(inserted.size())));
    if (!state.apply(std::move(transaction))) return false;
    // The result is ignored on purpose: the tag is already in the text, so the function reports
    // success whether or not the paragraph changes type.
    convertToSceneParagraphIfMatched(state);
    return true;
}

bool convertToSceneParagraphIfMatched(EditorState &state) {
    const auto &selection = state.selection();
    if (!selection || !selection->isCollapsed()) return false;
    const NodePath path = selection->start.path;
    const DocumentNode *node = state.document().nodeAt(path);
    // Only a plain paragraph qualifies, so a block that is already a scene returns false and no
    // further transaction is applied.
    if (!node || node->type != BlockTypes::paragraph || !isSceneParagraphText(node->plainText())) return false;
    EditorTransaction transaction;
    // The block's attributes are passed on with the new type, and the selection is set again so
    // that the caret stays where the insertion put it.
    transaction.formatNode(path, QString(BlockTypes::sceneParagraph), node->attributes);
    transaction.setSelectionAfter(selection);
    transaction.setExtra(SelectionExtras::doNotAttachTextService, true);
    transaction.setHistory(EditorTransaction::History::mergeWithPrevious);
    return state.apply(std::move(transaction));
}

QStringList NovelSceneInsertMenu::timePresetsForLanguage(const QString &languageCode) {
    if (languageCode == QLatin1String("zh")) {
        return {QStringLiteral("凌晨"), QStringLiteral("清晨"), QStringLiteral("早晨"),   QStringLiteral("上午"),
                QStringLiteral("正午"), QStringLiteral("午后"), QStringLiteral("傍晚"),   QStringLiteral("入夜"),
                QStringLiteral("深夜"), QStringLiteral("片刻后"), QStringLiteral("一炷香后"), QStringLiteral("次日")};
    }
    return {QStringLiteral("Before dawn"), QStringLiteral("At daybreak"),   QStringLiteral("Morning"),
            QStringLiteral("Late morning"), QStringLiteral("Noon"),          QStringLiteral("Afternoon"),
            QStringLiteral("Evening"),      QStringLiteral("Nightfall"),     QStringLiteral("Late night"),
            QStringLiteral("Moments later"), QStringLiteral("A while later"), QStringLiteral("The next day")};
}

} // namespace inkvale
