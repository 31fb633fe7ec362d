/*
 * Shows a sheet with a message and two buttons and acts on the answer. The content only closes its
 * frame, with a result for the clean-up button and none for cancel; the awaiting function reads
 * that result and does the navigation.
 */
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/user_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// The button pops this value and the awaiting function compares against it, so both sides must use
// this constant.
constexpr QLatin1StringView storageQuotaCleanUpResult{"cloudSpaceCleanUp"};
}

StorageQuotaExceededContent::StorageQuotaExceededContent(AppSheetFrame &frame, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storage-quota-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *message = new QLabel(appText(QString(MessageKeys::storageQuotaExceededMessage)), this);
    message->setObjectName(QStringLiteral("storage-quota-message"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    column->addWidget(message);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 18, 0, 0);
    actions->addStretch(1);
    auto *cancel = new QPushButton(appText(QString(MessageKeys::cancel)), this);
    cancel->setObjectName(QStringLiteral("storage-quota-cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setFlat(true);
    cancel->setMinimumHeight(38);
    auto *cleanUp = new QPushButton(appText(QString(MessageKeys::cloudSpaceCleanUp)), this);
    cleanUp->setObjectName(QStringLiteral("storage-quota-clean-up"));
    cleanUp->setAccessibleName(cleanUp->text());
    cleanUp->setDefault(true);
    cleanUp->setMinimumHeight(38);
    actions->addWidget(cancel);
    actions->addWidget(cleanUp);
    column->addLayout(actions);

    followUserTheme(cleanUp, [cleanUp] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        // The radius of 19 is half the minimum height of 38, which gives the button fully round
        // ends at that height.
        cleanUp->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 19px; padding: 0 22px; }")
                .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary)));
    });
    // The handlers hold a guarded pointer because a click may arrive when the frame has already
    // been destroyed; it then does nothing.
    QPointer<AppSheetFrame> owner(&frame);
    connect(cancel, &QPushButton::clicked, this, [owner] {
        if (owner) owner->pop();
    });
    connect(cleanUp, &QPushButton::clicked, this, [owner] {
        if (owner) owner->pop(storageQuotaCleanUpResult);
    });
}

QCoro::Task<> showStorageQuotaExceededDialog(QWidget *context) {
    // The wait lasts as long as the sheet is open, and the widget that asked for it may be
    // destroyed meanwhile. The guarded pointer turns null in that case.
    QPointer<QWidget> origin(context);
    AppSheetConfig config;
    config.title = appText(QString(MessageKeys::storageQuotaExceededTitle));
    config.maxWidth = 440;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.headerSpacing = 8;
    config.contentKey = QStringLiteral("storage-quota-dialog");
    const AppSheet::Builder builder = [](AppSheetFrame &frame) { return new StorageQuotaExceededContent(frame); };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // No result, a different result or a vanished origin all end here without navigating.
    if (!result || result->toString() != storageQuotaCleanUpResult || !origin) co_return;
    // The router is looked up from the origin only after the sheet has closed; where none is
    // found, the choice has no effect.
    if (AppRouter *router = AppRouter::of(origin)) router->pushNamed(QStringLiteral("cloud-space"));
}

} // namespace inkvale
