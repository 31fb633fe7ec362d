/*
 * Draws the rows of an action sheet by hand and turns a tap on one of them into a number.
 * showCommunityActionSheet copies its settings into an AppSheetConfig and gives AppSheet a builder
 * that lays out an optional heading and one row per action. A click pops the sheet's frame with
 * that action's id; the awaiting coroutine receives it as a QVariant and returns it as an int.
 */
#include "features/community/presentation/community_action_sheet.h"

#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

// The argument is moved into _action before the body runs, so the body has to read the member; the
// parameter no longer holds the texts.
CommunitySheetActionRow::CommunitySheetActionRow(CommunitySheetAction action, QWidget *parent)
    : QAbstractButton(parent), _action(std::move(action)) {
    setObjectName(_action.key);
    setText(_action.label);
    setAccessibleName(_action.label);
    if (_action.subtitle) setAccessibleDescription(*_action.subtitle);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The vertical size policy is Fixed, so this height is the row's real height: 64 with a second
// line, 52 without. The width of 320 is just a starting wish, as the row expands sideways.
QSize CommunitySheetActionRow::sizeHint() const { return {320, _action.subtitle ? 64 : 52}; }

void CommunitySheetActionRow::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus gets the same wash as the pointer, so the current row can be seen without a
    // mouse; a press doubles its strength.
    if (isDown() || underMouse() || hasFocus()) {
        QColor wash = colors.onSurface;
        wash.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.fillRect(rect(), wash);
    }
    const QColor ink = _action.destructive ? ThemeService::instance()->theme().scheme.error : colors.onSurface;
    const int iconSize = 22;
    painter.drawPixmap(20, (height() - iconSize) / 2, sharedLineIcon(_action.icon, ink, iconSize).pixmap(iconSize, iconSize));
    // Text starts at 20 + 22 + 16 = 58; a row 320 wide leaves 320 - 58 - 20 = 242 for it, and
    // longer text is elided.
    const int left = 20 + iconSize + 16;
    const int textWidth = width() - left - 20;
    QFont titleFont = sharedTextFont(SharedTextRole::bodyMedium, 500);
    painter.setFont(titleFont);
    painter.setPen(ink);
    const QFontMetrics titleMetrics(titleFont);
    if (!_action.subtitle) {
        painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         titleMetrics.elidedText(_action.label, Qt::ElideRight, textWidth));
        return;
    }
    const QFont subtitleFont = sharedTextFont(SharedTextRole::bodySmall, 400);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // The two lines are centred as one block. With line heights of 20 and 16 the block is 38, so
    // in a row of 64 it starts at 13 and the subtitle at 35.
    const int block = titleMetrics.height() + 2 + subtitleMetrics.height();
    const int top = (height() - block) / 2;
    painter.drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(_action.label, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(colors.onSurfaceVariant);
    painter.drawText(QRect(left, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(*_action.subtitle, Qt::ElideRight, textWidth));
}

QCoro::Task<std::optional<int>> showCommunityActionSheet(QWidget *context, CommunityActionSheetConfig config,
                                                         QList<CommunitySheetAction> actions) {
    AppSheetConfig sheet;
    sheet.title = config.title;
    sheet.maxWidth = config.maxWidth;
    sheet.showDragHandle = true;
    sheet.showHeader = config.showHeader;
    sheet.dismissible = true;
    sheet.dragEnabled = true;
    sheet.headerSpacing = 12;
    sheet.contentKey = config.contentKey;
    const std::optional<QString> heading = config.heading;
    // Everything the builder needs is captured by value, so it does not depend on how long the
    // caller's list or config lives.
    const AppSheet::Builder builder = [actions, heading, key = config.contentKey](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(key);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(0);
        if (heading) {
            auto *title = new QLabel(*heading, content);
            title->setObjectName(key + QStringLiteral("-title"));
            title->setTextFormat(Qt::PlainText);
            title->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
            title->setContentsMargins(20, 0, 20, 4);
            // One line: a long title is cut, the rows stay in view.
            title->setMaximumWidth(QWIDGETSIZE_MAX);
            // The cut is measured with the label's own font, so the font must be set first. The
            // tooltip keeps the whole heading.
            title->setText(QFontMetrics(title->font()).elidedText(*heading, Qt::ElideRight, 560));
            title->setToolTip(sharedPlainToolTip(*heading));
            column->addWidget(title);
        }
        for (const CommunitySheetAction &action : actions) {
            auto *row = new CommunitySheetActionRow(action, content);
            // The frame is the connection's context object: once it is destroyed the lambda can't
            // run, which keeps the captured reference valid. The id is copied, since the loop
            // variable does not outlive the builder.
            QObject::connect(row, &QAbstractButton::clicked, &frame, [&frame, id = action.id] { frame.pop(id); });
            column->addWidget(row);
        }
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, sheet, builder);
    // A missing result and an invalid QVariant both count as no choice. An action with id 0 still
    // comes through, because a QVariant holding 0 is valid.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toInt();
}

} // namespace inkvale
