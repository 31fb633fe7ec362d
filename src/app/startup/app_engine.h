#pragma once

#include "app/app_loom.h"
#include "app/platform/method_channel.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

class LocalizationRuntime;

// The surface the host embeds in its main window: it runs the application's entry routine
// and carries the method channels between host and application.
class AppEngine : public QWidget {
    Q_OBJECT
public:
    explicit AppEngine(QWidget *parent = nullptr);
    ~AppEngine() override;

    MethodChannelMessenger *messenger() const { return _messenger; }
    AppLoom *rootView() const { return _root; }

    // Starts the entry routine without waiting for it.
    void run();
    // Awaits the disposal of the runtime; called once when the process quits.
    QCoro::Task<> shutdown();

    // The entry routine: diagnostics, localization, desktop preparation, root view.
    QCoro::Task<> main();

private:
    void _mountRoot(const QColor &background);

    MethodChannelMessenger *_messenger = nullptr;
    LocalizationRuntime *_localization = nullptr;
    QPointer<AppLoom> _root;
};

} // namespace inkvale
