#pragma once

#include "app/modular/app_registry.h"

#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

// The root view: a loading page while the runtime bootstraps, then the bootstrap error
// page or the routed application.
class AppLoom : public QWidget {
    Q_OBJECT
public:
    using RegistryFactory = std::function<AppRegistry()>;

    explicit AppLoom(RegistryFactory registryFactory = &buildDefaultAppRegistry, QWidget *parent = nullptr);
    ~AppLoom() override;

    enum class Phase { loading, failed, ready };
    Phase phase() const { return _phase; }
    std::optional<QString> bootstrapError() const { return _error; }
    std::shared_ptr<AppRuntime> runtime() const { return _runtime; }

    // Disposes the runtime (its services in reverse order); awaited when the app quits.
    QCoro::Task<> disposeRuntime();

signals:
    void bootstrapFinished();

private:
    QCoro::Task<> _initRuntime();
    void _showPage(QWidget *page);
    void _retranslate();

    RegistryFactory _registryFactory;
    Phase _phase = Phase::loading;
    std::optional<QString> _error;
    std::shared_ptr<AppRuntime> _runtime;
    QStackedLayout *_stack = nullptr;
    QPointer<QLabel> _errorText;
    QPointer<QLabel> _title;
};

} // namespace inkvale
