/*
 * Holds what the relationship pages share: localized texts, a spinner, a message label and a way
 * to start a coroutine without waiting for it. A started flow is wrapped so that whatever it
 * throws is caught, logged and, while the page still exists, shown there. An owner-bound flow is
 * first turned into a plain task and then takes the same path.
 */
#include "features/library/presentation/library_bond_page_support.h"

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_snack_bar.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace inkvale {

namespace {

constexpr QLatin1StringView bondFlowSource{"bond"};

// The stored exception is rethrown here to learn its type. A state error with a blank message,
// like any other exception, falls through to the general retry text.
QString flowFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StateError &error) {
        if (!TextRules::isBlank(error.message())) return error.message();
    } catch (...) {
    }
    return appText(QStringLiteral("communityRetryTitle"));
}

QCoro::Task<> guardedFlow(QPointer<QWidget> page, QCoro::Task<> flow) {
    std::exception_ptr failure;
    try {
        co_await std::move(flow);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportDetachedFailure(failure, bondFlowSource);
    // The log entry above is written in any case; the notice needs a page to stand on.
    if (page) AppSnackBar::show(page, flowFailureText(failure));
}

} // namespace

QString LibraryBondPageTexts::_t(const char *key) { return appText(QString::fromLatin1(key)); }

QString LibraryBondPageTexts::deleteBody(const QString &label) const {
    return appText(QStringLiteral("bondPageDeleteBody"), {{QStringLiteral("label"), label}});
}

void libraryRunBondFlow(QWidget *page, QCoro::Task<> flow) {
    // The page is passed as a guarded pointer because the flow may end after it was deleted.
    detachTask(guardedFlow(QPointer<QWidget>(page), std::move(flow)), bondFlowSource);
}

void libraryRunBondFlow(QWidget *page, UiTask<> flow) { libraryRunBondFlow(page, untilOwnerGone(std::move(flow))); }

QWidget *libraryBondSpinner(QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("library-bond-loading"));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new SharedProgressRing(32, QColor(), box), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QLabel *libraryBondMessage(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps angle brackets in a message visible and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(32, 32, 32, 32);
    label->setProperty("appText", QStringLiteral("bodyMedium"));
    return label;
}

} // namespace inkvale
