#pragma once

#include "features/invite/data/invite_attribution_store.h"
#include "features/invite/domain/invite_attribution_rules.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppClipboardService;
class InviteRepository;

// Finds and binds the inviter once, for the first signed-in session of the process.
class InviteFirstLaunchController {
public:
    virtual ~InviteFirstLaunchController() = default;
    virtual bool started() const = 0;
    // The first call runs the attribution; later calls do nothing.
    virtual QCoro::Task<> runOnce(QString token) = 0;
};

// The attribution of an installation: a code on the clipboard or, failing that, the server's
// candidate for this device model, bound only after the author confirms it.
class InkvaleInviteFirstLaunchController final : public InviteFirstLaunchController {
public:
    // Answers true (bind), false (skip) or nothing (dismissed or nowhere to ask).
    using Confirmation = std::function<QCoro::Task<std::optional<bool>>(InviteAttributionCandidate candidate)>;
    using ResultCallback = std::function<void(bool bound)>;

    InkvaleInviteFirstLaunchController(std::shared_ptr<InviteRepository> repository,
                                std::shared_ptr<AppClipboardService> clipboard,
                                std::shared_ptr<InviteAttributionStore> store, std::optional<QString> modelHint,
                                Confirmation confirm, ResultCallback onResult);

    bool started() const override { return _started; }
    // Later calls, also while it runs, do nothing. Never fails: an unexpected failure leaves
    // the installation unsettled for the next launch.
    QCoro::Task<> runOnce(QString token) override;

private:
    QCoro::Task<> _run(QString token);

    std::shared_ptr<InviteRepository> _repository;
    std::shared_ptr<AppClipboardService> _clipboard;
    std::shared_ptr<InviteAttributionStore> _store;
    std::optional<QString> _modelHint;
    Confirmation _confirm;
    ResultCallback _onResult;
    bool _started = false;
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
