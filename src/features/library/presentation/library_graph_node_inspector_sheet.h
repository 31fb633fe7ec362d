#pragma once

#include "features/library/presentation/library_graph_detail_body.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

class AppLocalizations;
class AppSheetFrame;

// "chapter_beat" has a label of its own; every other type is a general node.
QString _graphNodeTypeLabel(const QString &nodeType);
// "derived", "accepted_suggestion" and "block" have labels of their own; anything else was
// added by hand.
QString _graphNodeSourceLabel(const QString &source);

// Edits the label and summary of a node no special editor claims. Save with a blank label
// does nothing; otherwise the sheet closes with the trimmed texts.
class GraphNodeInspectorSheet : public QWidget {
    Q_OBJECT
public:
    GraphNodeInspectorSheet(const StoryGraphNode &node, AppSheetFrame *frame, QWidget *parent = nullptr);

    QLineEdit *labelField() const { return _label; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QPushButton *saveButton() const { return _save; }
    QStringList badgeTexts() const { return _badges; }
    void _submit();

private:
    AppSheetFrame *_frame;
    QLineEdit *_label;
    QPlainTextEdit *_summary;
    QPushButton *_save;
    QStringList _badges;
};

// Opens the inspector of a node as a sheet; its answer, or nothing when cancelled.
QCoro::Task<std::optional<GraphNodeInspectorResult>> showGraphNodeInspectorDialog(QWidget *context,
                                                                                   StoryGraphNode node);

} // namespace inkvale
