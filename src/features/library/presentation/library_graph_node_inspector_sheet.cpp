/*
 * Lets the user edit a graph node's label and summary in a sheet and hands the new texts back to
 * the caller. The dialog function gives AppSheet a builder that creates the widget, which fills
 * its badges and fields from the node and its JSON payload. Saving pops a two-item list through
 * the frame, and the waiting coroutine turns that list into a result. The node itself is not
 * changed here; applying the result is left to the caller.
 */
#include "features/library/presentation/library_graph_node_inspector_sheet.h"

#include "app/shell/app_sheet.h"
#include "features/library/presentation/library_widgets.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

QString _graphNodeTypeLabel(const QString &nodeType) {
    return appText(nodeType == QLatin1String("chapter_beat") ? QStringLiteral("designGraphInspectorNodeTypeChapterBeat")
                                                             : QStringLiteral("designGraphInspectorNodeTypeDefault"));
}

// An unknown source gets the manual label, the same one a payload without a source ends up with.
QString _graphNodeSourceLabel(const QString &source) {
    if (source == QLatin1String("derived")) return appText(QStringLiteral("designGraphInspectorSourceDerived"));
    if (source == QLatin1String("accepted_suggestion")) {
        return appText(QStringLiteral("designGraphInspectorSourceAcceptedSuggestion"));
    }
    if (source == QLatin1String("block")) return appText(QStringLiteral("designGraphInspectorSourceBlock"));
    return appText(QStringLiteral("designGraphInspectorSourceManual"));
}

GraphNodeInspectorSheet::GraphNodeInspectorSheet(const StoryGraphNode &node, AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _frame(frame), _label(new QLineEdit(this)), _summary(new QPlainTextEdit(this)),
      _save(new QPushButton(appText(QStringLiteral("save")), this)) {
    setObjectName(QStringLiteral("graph-inspector"));
    setFixedWidth(460);
    const std::optional<Json> decoded = json::tryParse(node.payloadJson);
    // A payload that fails to parse, or parses to something other than an object, such as [1,2],
    // is replaced by an empty object. The reads below can then rely on having an object, and the
    // sheet still opens.
    const Json payload = decoded && decoded->is_object() ? *decoded : Json::object();
    const QString source = json::readString(payload, "source", QStringLiteral("manual"));
    const std::optional<QString> chapterId = json::readOptionalString(payload, "chapterId");

    // The type and source badges are always present, while the chapter and block ones depend on
    // the node, so the row holds two to four.
    _badges << appText(QStringLiteral("designGraphInspectorNodeType"),
                       {{QStringLiteral("nodeType"), _graphNodeTypeLabel(node.nodeType)}})
            << appText(QStringLiteral("designGraphInspectorSource"),
                       {{QStringLiteral("source"), _graphNodeSourceLabel(source)}});
    if (chapterId) {
        _badges << appText(QStringLiteral("designGraphInspectorChapter"), {{QStringLiteral("chapterId"), *chapterId}});
    }
    if (node.blockId) _badges << appText(QStringLiteral("designGraphNodeBlockBadge"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *badgeRow = new QHBoxLayout();
    badgeRow->setSpacing(8);
    for (const QString &text : _badges) badgeRow->addWidget(new LibraryWorkBadge(text, false, this));
    badgeRow->addStretch(1);
    column->addLayout(badgeRow);

    // Ties a caption to its field: the buddy link lets a shortcut in the caption focus the field,
    // and the accessible name gives screen readers the same text.
    const auto fieldLabel = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(buddy);
        buddy->setAccessibleName(text);
        return label;
    };
    _label->setObjectName(QStringLiteral("graph-inspector-label"));
    _label->setText(node.label);
    column->addWidget(fieldLabel(appText(QStringLiteral("designGraphInspectorLabelField")), _label));
    column->addWidget(_label);
    _summary->setObjectName(QStringLiteral("graph-inspector-summary"));
    _summary->setPlainText(json::readString(payload, "summary"));
    // Sizes the box from the font, for about three to five lines. With a line spacing of 16 the
    // height stays between 16 * 3 + 12 = 60 and 16 * 5 + 12 = 92 pixels.
    const int line = _summary->fontMetrics().lineSpacing();
    _summary->setMinimumHeight(line * 3 + 12);
    _summary->setMaximumHeight(line * 5 + 12);
    column->addWidget(fieldLabel(appText(QStringLiteral("designGraphInspectorSummaryField")), _summary));
    column->addWidget(_summary);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(appText(QStringLiteral("cancel")), this);
    cancel->setObjectName(QStringLiteral("graph-inspector-cancel"));
    cancel->setAccessibleName(cancel->text());
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->reject();
    });
    _save->setObjectName(QStringLiteral("graph-inspector-save"));
    _save->setAccessibleName(_save->text());
    // In a dialog, pressing Enter in the label field then activates this button.
    _save->setDefault(true);
    connect(_save, &QPushButton::clicked, this, &GraphNodeInspectorSheet::_submit);
    actions->addWidget(cancel);
    actions->addWidget(_save);
    column->addLayout(actions);
}

void GraphNodeInspectorSheet::_submit() {
    const QString label = TextRules::trim(_label->text());
    // A label of only spaces trims to nothing, so the click is ignored and the sheet stays open.
    // The summary has no such check and may be empty.
    if (label.isEmpty()) return;
    // The order, label then summary, is what showGraphNodeInspectorDialog reads back by index;
    // change both together.
    const QVariantList answer{label, TextRules::trim(_summary->toPlainText())};
    if (_frame) _frame->pop(answer);
}

// Yields the trimmed texts after a save and nullopt when the sheet closes without an answer. The
// node is taken by value, so the coroutine has its own copy.
QCoro::Task<std::optional<GraphNodeInspectorResult>> showGraphNodeInspectorDialog(QWidget *context,
                                                                                   StoryGraphNode node) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("designGraphInspectorDialogTitle"));
    config.maxWidth = 520;
    config.showDragHandle = false;
    config.contentKey = QStringLiteral("graph-inspector-sheet");
    // Captures a copy of the node, so the builder doesn't depend on the lifetime of the parameter.
    const AppSheet::Builder builder = [node](AppSheetFrame &frame) { return new GraphNodeInspectorSheet(node, &frame); };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    if (!result) co_return std::nullopt;
    const QVariantList answer = result->toList();
    // A QVariant that holds no list converts to an empty one, so this check also catches an answer
    // of another type before the items are indexed.
    if (answer.size() != 2) co_return std::nullopt;
    co_return GraphNodeInspectorResult{answer[0].toString(), answer[1].toString()};
}

} // namespace inkvale
