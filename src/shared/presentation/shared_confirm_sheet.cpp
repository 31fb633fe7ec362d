/*
 * Builds a two-button question inside an AppSheet and waits for its answer. The builder creates
 * the content, each button pops the frame with its own bool, and the coroutine turns what the
 * sheet returns into the final result.
 */
#include "shared/presentation/shared_confirm_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

QCoro::Task<bool> showSharedConfirmSheet(QWidget *context, SharedConfirmSheet sheet) {
    AppSheetConfig config;
    config.title = sheet.title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = sheet.contentKey;
    // The builder holds its own copy of the question, so it does not depend on the lifetime of the
    // parameter.
    AppSheet::Builder builder = [sheet](AppSheetFrame &frame) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(18);
        auto *text = new QLabel(sheet.body, content);
        text->setObjectName(sheet.objectPrefix + QStringLiteral("-body"));
        // Keeps a body containing markup from being rendered as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // The click handlers run long after the builder has returned, so they hold the frame
        // weakly and do nothing once it is gone.
        const QPointer<AppSheetFrame> owner(&frame);
        auto *cancel = new QPushButton(sheet.cancelText, content);
        cancel->setObjectName(sheet.objectPrefix + QStringLiteral("-cancel"));
        cancel->setAccessibleName(sheet.cancelText);
        cancel->setFlat(true);
        cancel->setCursor(Qt::PointingHandCursor);
        if (sheet.cancelIsDefault) {
            cancel->setDefault(true);
            cancel->setAutoDefault(true);
        }
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(false);
        });
        auto *confirm = new QPushButton(sheet.confirmText, content);
        confirm->setObjectName(sheet.objectPrefix + QLatin1Char('-') + sheet.confirmName);
        confirm->setAccessibleName(sheet.confirmText);
        confirm->setProperty("appButton", QStringLiteral("filled"));
        confirm->setCursor(Qt::PointingHandCursor);
        // In a dialog, an auto-default button takes over Enter while it has focus; turning that
        // off keeps cancel as the default.
        if (sheet.cancelIsDefault) confirm->setAutoDefault(false);
        if (sheet.confirmColors) {
            confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                                  "padding: 8px 18px; }")
                                       .arg(AppColors::css(sheet.confirmColors->first),
                                            AppColors::css(sheet.confirmColors->second)));
        }
        QObject::connect(confirm, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(true);
        });
        row->addWidget(cancel);
        row->addWidget(confirm);
        column->addLayout(row);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // A sheet closed without a value yields an empty optional, which counts as no.
    co_return result && result->toBool();
}

} // namespace inkvale
