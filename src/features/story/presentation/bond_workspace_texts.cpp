/*
 * Turns relationship outline data into display strings, with wording read through appText. The
 * chapter helper wraps bare numbers in a catalogue label and leaves worded labels alone, and the
 * accessible description reuses it for events. The widget parameter is passed along but does not
 * influence the lookup.
 */
#include "features/story/presentation/bond_workspace_texts.h"

#include "features/story/domain/bond_relationship_outline.h"
#include "l10n/localization_runtime.h"

#include <QRegularExpression>

namespace inkvale {

QString bondWorkspaceText(const QWidget *, const QString &key, const QHash<QString, QString> &namedArgs) {
    return appText(key, namedArgs);
}

QString bondEventChapterText(const QWidget *context, const QString &chapterLabel) {
    // Matches one number, or two joined by a hyphen, en dash or tilde, with optional spaces. "3 -
    // 5" is therefore wrapped, while "3-5-7", "Chapter 2" and an empty label come back merely
    // trimmed.
    static const QRegularExpression bareRange(QStringLiteral("^\\s*\\d+(\\s*[-\u2013~]\\s*\\d+)?\\s*$"));
    const QString label = chapterLabel.trimmed();
    if (!bareRange.match(label).hasMatch()) return label;
    return bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.chapterLabel"), {{QStringLiteral("range"), label}});
}

QString bondNodeAccessibleDescription(const QWidget *context, const BondOutlineNode &node) {
    const QString separator = QStringLiteral(" · ");
    switch (node.level) {
    case BondOutlineLevel::protagonist:
        return bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.levelProtagonist")) + separator +
               bondWorkspaceText(context, QStringLiteral("bondWorkspace.relationshipCount"),
                                 {{QStringLiteral("count"), QString::number(node.children.size())}});
    case BondOutlineLevel::relationship:
        return bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.levelRelationship")) + separator +
               bondWorkspaceText(context, QStringLiteral("bondMvp.eventCount"),
                                 {{QStringLiteral("count"), QString::number(node.eventCount)}});
    // Events continue below the switch because their chapter part is optional; without a label the
    // text ends after the level, with no dangling separator.
    case BondOutlineLevel::event: break;
    }
    QString text = bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.levelEvent"));
    if (!node.chapterLabel.isEmpty()) {
        text += separator + bondEventChapterText(context, node.chapterLabel);
    }
    return text;
}

} // namespace inkvale
