#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppClipboardService;
class InviteRepository;

// The stored flags of the first-launch invitation attribution.
class InviteAttributionStore {
public:
    virtual ~InviteAttributionStore() = default;
    // An invitation link was opened: the first-launch attribution settles without asking.
    virtual QCoro::Task<> markDeepLinkHandled() = 0;
};

// Finds and binds the inviter once, for the first signed-in session of the process.
class InviteFirstLaunchController {
public:
    virtual ~InviteFirstLaunchController() = default;
    virtual bool started() const = 0;
    // The first call runs the attribution; later calls do nothing.
    virtual QCoro::Task<> runOnce(QString token) = 0;
};

// How the root view obtains the attribution's pieces; registered by the invite module.
// The confirmation sheet is shown over `currentContext()` when that gives a view, and the
// outcome is reported through `onResult`.
class InviteFirstLaunchFactory {
public:
    virtual ~InviteFirstLaunchFactory() = default;
    virtual QCoro::Task<std::shared_ptr<InviteAttributionStore>> createAttributionStore() = 0;
    virtual std::shared_ptr<InviteFirstLaunchController> createController(
        std::shared_ptr<InviteRepository> repository, std::shared_ptr<AppClipboardService> clipboard,
        std::shared_ptr<InviteAttributionStore> store, std::optional<QString> modelHint,
        std::function<QWidget *()> currentContext, std::function<void(bool bound)> onResult) = 0;
};

} // namespace inkvale
