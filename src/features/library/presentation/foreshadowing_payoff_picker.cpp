/*
 * Shows a sheet with one button per entry and hands the chosen entry back to the awaiting caller.
 * A row closes the sheet with its index as the result, cancel closes it without one, and the
 * coroutine turns the index back into an entry. That index is the only link between the two sides,
 * so the rows and the final lookup must use the same list in the same order.
 */
#include "features/library/presentation/foreshadowing_payoff_picker.h"

#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "app/app_theme_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QWidget *foreshadowingPayoffRow(const ForeshadowingEntry &entry, int index, const QPointer<AppSheetFrame> &owner,
                                QWidget *parent) {
    const QString subtitle = entry.thread.isEmpty()
                                 ? entry.summary
                                 : appText(QString(MessageKeys::foreshadowingThreadValue),
                                           {{QStringLiteral("thread"), entry.thread}});
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("foreshadowing-payoff-%1").arg(index));
    row->setAccessibleName(entry.title);
    row->setAccessibleDescription(subtitle);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(2);
    auto *title = new QLabel(row);
    title->setObjectName(QStringLiteral("foreshadowing-payoff-title"));
    title->setTextFormat(Qt::PlainText);
    // The title is cut to 420 pixels once, when the row is built, and is not measured again if the
    // sheet changes width. The accessible name keeps the full title.
    title->setText(title->fontMetrics().elidedText(entry.title, Qt::ElideRight, 420));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto *sub = new QLabel(subtitle, row);
    sub->setObjectName(QStringLiteral("foreshadowing-payoff-subtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    // Room for two wrapped lines plus 2 pixels: a line spacing of 16 gives a maximum height of 34,
    // and longer text is clipped.
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurfaceVariant)));
    // Mouse events pass through the labels to the row, so a click on the text counts as a click on
    // the button.
    for (QLabel *label : {title, sub}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    column->addWidget(sub);
    // A QPushButton computes its size hint from its own text and icon, both unset here, and not
    // from a layout placed inside it. Without this minimum the row could be too low for its two
    // labels.
    row->setMinimumHeight(column->sizeHint().height());
    // The guarded pointer turns null once the sheet's frame is gone, and a late click then does
    // nothing.
    QObject::connect(row, &QPushButton::clicked, row, [owner, index] {
        if (owner) owner->pop(index);
    });
    return row;
}

} // namespace

QCoro::Task<std::optional<ForeshadowingEntry>> showForeshadowingPayoffPicker(QWidget *context,
                                                                             QList<ForeshadowingEntry> entries) {
    AppSheetConfig config;
    config.title = appText(QString(MessageKeys::foreshadowingPickPayoffTitle));
    config.maxWidth = 480;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("foreshadowing-payoff-picker");
    const QString cancelText = appText(QString(MessageKeys::foreshadowingCancel));
    // The builder holds its own copy of the entries, which leaves the parameter intact for the
    // lookup after the await.
    AppSheet::Builder builder = [entries, cancelText](AppSheetFrame &frame) {
        const QPointer<AppSheetFrame> owner(&frame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(12, 4, 12, 16);
        column->setSpacing(4);
        if (entries.isEmpty()) {
            auto *empty = new QLabel(appText(QString(MessageKeys::foreshadowingPickPayoffEmpty)), content);
            empty->setObjectName(QStringLiteral("foreshadowing-payoff-empty"));
            empty->setTextFormat(Qt::PlainText);
            empty->setWordWrap(true);
            empty->setContentsMargins(8, 8, 8, 8);
            column->addWidget(empty);
        }
        for (int index = 0; index < entries.size(); ++index) {
            column->addWidget(foreshadowingPayoffRow(entries.at(index), index, owner, content));
        }
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *cancel = new QPushButton(cancelText, content);
        cancel->setObjectName(QStringLiteral("foreshadowing-payoff-cancel"));
        cancel->setAccessibleName(cancelText);
        cancel->setFlat(true);
        cancel->setCursor(Qt::PointingHandCursor);
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop();
        });
        actions->addWidget(cancel);
        column->addSpacing(8);
        column->addLayout(actions);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    // A missing result and an invalid value both count as no choice.
    if (!result || !result->isValid()) co_return std::nullopt;
    bool ok = false;
    const int index = result->toInt(&ok);
    // A failed toInt returns 0, which is also the first row's index, so ok has to be tested as
    // well. The range test keeps at() inside the list: with 3 entries only 0, 1 and 2 pass.
    if (!ok || index < 0 || index >= entries.size()) co_return std::nullopt;
    co_return entries.at(index);
}

} // namespace inkvale
