/*
 * Turns a document tree into indented text, one line for each node with parents before their
 * children, so that tests can compare whole documents as strings.
 */
#include "editor_test_support.h"

#include <QStringList>

namespace inkvale::test {

static void describeNode(const DocumentNode &node, int depth, QStringList &lines) {
    QString line = QString(depth * 2, QLatin1Char(' ')) + node.type;
    for (auto it = node.attributes.cbegin(); it != node.attributes.cend(); ++it) {
        line += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
    }
    // Only nodes with a delta get the bars, so empty text shows as "||" and stays distinct from no
    // text.
    if (node.delta) {
        line += QStringLiteral(" |");
        for (const TextInsert &run : node.delta->inserts()) {
            QStringList keys = run.attributes.keys();
            QString text = run.text;
            // A real line break would split the node's line.
            text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            // A formatted run shows its attribute keys but not their values.
            line += keys.isEmpty() ? text : QStringLiteral("{%1:%2}").arg(keys.join(QLatin1Char(',')), text);
        }
        line += QLatin1Char('|');
    }
    lines.append(line);
    for (const DocumentNode &child : node.children) describeNode(child, depth + 1, lines);
}

QString describeDocument(const EditorDocument &document) {
    QStringList lines;
    describeNode(document.root(), 0, lines);
    return lines.join(QLatin1Char('\n'));
}

} // namespace inkvale::test
