/*
 * Supplies the widget builders, the sheet options and the slot swap that generation sheets are put
 * together from. The builders return widgets for the caller to place, and only aiSheetReplace
 * changes an existing layout. Colours and font measures are read at build time.
 */
#include "features/ai/presentation/ai_generation_sheet_kit.h"

#include <QPlainTextEdit>

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

// The format is set before the text, so an answer containing "<b>" shows those characters instead
// of turning bold.
QLabel *aiSheetText(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

QWidget *aiSheetCard(const QString &label, QWidget *content, const QString &objectName) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *card = new SharedRoundedBox;
    if (!objectName.isEmpty()) card->setObjectName(objectName);
    card->setLook(scheme.surfaceContainerLow, scheme.outlineVariant, 14);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);
    QLabel *heading = aiSheetText(label, "bodyMedium", card);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    content->setParent(card);
    column->addWidget(content);
    return card;
}

QWidget *aiSheetScroll(QWidget *content, const QString &objectName) {
    auto *scroll = new QScrollArea;
    if (!objectName.isEmpty()) scroll->setObjectName(objectName);
    // The content is fitted to the viewport's width, so with the horizontal bar off long texts
    // wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// The old widget is hidden at once because deleteLater frees it only back in the event loop.
// `next` must not be the current widget, which would be deleted; null leaves the slot empty.
void aiSheetReplace(QVBoxLayout *slot, QWidget *&current, QWidget *next) {
    if (current) {
        slot->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
    if (next) slot->addWidget(next, 1);
}

AppSheetConfig aiGenerationSheetConfig(QWidget *context, const QString &contentKey) {
    const double fraction = appSheetContentHeightFraction(context);
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 620;
    config.showDragHandle = true;
    config.showHeader = false;
    // Equal bounds keep the sheet's height steady while its parts are swapped.
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = contentKey;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    return config;
}

QPlainTextEdit *aiSheetInstructionField(const QString &objectName, QWidget *parent) {
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(objectName);
    field->setProperty("appField", true);
    field->setTabChangesFocus(true);
    // Heights follow the font: a line spacing of 20 gives 64 to 104 pixels.
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * 2 + 24);
    field->setMaximumHeight(line * 4 + 24);
    field->hide();
    return field;
}

} // namespace inkvale
