#include "app/app_loom.h"

#include "app/platform/app_tasks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace inkvale {

namespace {
QWidget *loadingPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("appLoadingPage"));
    auto *layout = new QVBoxLayout(page);
    auto *spinner = new QProgressBar(page);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}
} // namespace

AppLoom::AppLoom(RegistryFactory registryFactory, QWidget *parent)
    : QWidget(parent), _registryFactory(std::move(registryFactory)) {
    setObjectName(QStringLiteral("appLoom"));
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    _showPage(loadingPage());
    connectRetranslate(this, [this] { _retranslate(); });
    detachTask(_initRuntime(), QStringLiteral("platform"));
}

AppLoom::~AppLoom() = default;

QCoro::Task<> AppLoom::_initRuntime() {
    QPointer<AppLoom> self(this);
    AppRegistry registry = _registryFactory();
    std::shared_ptr<AppRuntime> runtime;
    std::optional<QString> error;
    try {
        runtime = co_await registry.bootstrap();
    } catch (const std::exception &failure) {
        error = describeException(failure);
    }
    if (!self) {
        if (runtime) {
            co_await runtime->dispose();
        }
        co_return;
    }
    LaunchGate::release();
    if (error) {
        _phase = Phase::failed;
        _error = error;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("appBootstrapErrorPage"));
        auto *layout = new QVBoxLayout(page);
        _errorText = new QLabel(page);
        _errorText->setObjectName(QStringLiteral("appBootstrapErrorText"));
        _errorText->setWordWrap(true);
        _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _errorText->setAlignment(Qt::AlignCenter);
        layout->addStretch();
        layout->addWidget(_errorText);
        layout->addStretch();
        _showPage(page);
    } else {
        _phase = Phase::ready;
        _runtime = runtime;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("appRoutedView"));
        auto *layout = new QVBoxLayout(page);
        _title = new QLabel(page);
        _title->setAlignment(Qt::AlignCenter);
        layout->addWidget(_title);
        _showPage(page);
    }
    _retranslate();
    emit bootstrapFinished();
}

void AppLoom::_showPage(QWidget *page) {
    while (_stack->count() > 0) {
        QWidget *old = _stack->widget(0);
        _stack->removeWidget(old);
        old->deleteLater();
    }
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
}

void AppLoom::_retranslate() {
    if (_errorText && _error) {
        _errorText->setText(appText(MessageKeys::appBootstrapFailed, {{QStringLiteral("error"), *_error}}));
    }
    if (_title) {
        if (const auto l10n = AppLocalizations::of(this)) {
            _title->setText(l10n->appTitleDual());
        }
    }
}

QCoro::Task<> AppLoom::disposeRuntime() {
    if (auto runtime = std::exchange(_runtime, nullptr)) {
        co_await runtime->dispose();
    }
}

} // namespace inkvale
