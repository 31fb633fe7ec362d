/*
 * Asks for confirmation of a deletion in a sheet and yields true only when the confirm button is
 * pressed. The permanent-deletion variant picks its button text and hands over to the general
 * function, which builds the sheet's content and waits for it to close. Both buttons answer by
 * popping the frame with a bool, and a sheet that closes without a result counts as a refusal.
 */
#include "features/library/presentation/library_confirm_dialog.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "l10n/app_localizations.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

QCoro::Task<bool> libraryConfirmPermanentDeletion(QWidget *context, QString title, QString body, QString contentKey) {
    const auto l10n = AppLocalizations::of(context);
    // Falls back to English text when the context has no localizations.
    const QString deleteText = l10n ? l10n->actionDeletePermanently() : QStringLiteral("Delete permanently");
    co_return co_await libraryConfirmAction(context, title, body, deleteText, contentKey);
}

// The strings are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<bool> libraryConfirmAction(QWidget *context, QString title, QString body, QString deleteText,
                                       QString contentKey) {
    const auto l10n = AppLocalizations::of(context);
    const QString cancelText = l10n ? l10n->cancel() : QStringLiteral("Cancel");
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = contentKey;
    // Captures copies, because the builder is moved into AppSheet::show and runs outside this
    // function's own statements.
    AppSheet::Builder builder = [body, cancelText, deleteText](AppSheetFrame &frame) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(18);
        auto *text = new QLabel(body, content);
        text->setObjectName(QStringLiteral("library-confirm-body"));
        // Angle brackets in the body show as typed and are not read as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // Guards both click handlers: a click that arrives after the frame is destroyed does
        // nothing.
        const QPointer<AppSheetFrame> owner(&frame);
        auto *cancel = new QPushButton(cancelText, content);
        cancel->setObjectName(QStringLiteral("library-confirm-cancel"));
        cancel->setAccessibleName(cancelText);
        cancel->setFlat(true);
        cancel->setCursor(Qt::PointingHandCursor);
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(false);
        });
        auto *confirm = new QPushButton(deleteText, content);
        confirm->setObjectName(QStringLiteral("library-confirm-delete"));
        confirm->setAccessibleName(deleteText);
        confirm->setProperty("appButton", QStringLiteral("filled"));
        confirm->setCursor(Qt::PointingHandCursor);
        // The colours are written into the style sheet once, when the content is built, so an open
        // sheet keeps them if the theme changes.
        const SharedSchemeColors colors = SharedSchemeColors::current();
        confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                              "padding: 8px 18px; }")
                                   .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary)));
        QObject::connect(confirm, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(true);
        });
        row->addWidget(cancel);
        row->addWidget(confirm);
        column->addLayout(row);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    // An empty result short-circuits to false, so dismissing the sheet never counts as consent.
    co_return result && result->toBool();
}

} // namespace inkvale
