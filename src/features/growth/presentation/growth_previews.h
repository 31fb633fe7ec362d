#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/growth/data/growth_repository.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;

namespace inkvale {

class GrowthLevelBadge;

// The growth entry under the author's card on the Mine page: level badge with title, a thin
// progress bar and the XP in numbers. It takes no space while loading, after a failure or
// when growth is not available. It loads when made, each time the application returns to
// the foreground and after its tap's navigation has come back.
class GrowthMinePreview : public QWidget {
    Q_OBJECT
public:
    using OnTap = std::function<QCoro::Task<>()>;

    GrowthMinePreview(std::shared_ptr<GrowthRepository> repository, QString userId, OnTap onTap, QWidget *parent = nullptr);

    // A different user or repository loads again; the same ones change nothing.
    void setInputs(std::shared_ptr<GrowthRepository> repository, QString userId);
    const QString &userId() const { return _userId; }
    const std::optional<GrowthSummary> &shownSummary() const { return _summary; }
    QPushButton *entry() const { return _entry; }
    QProgressBar *bar() const { return _bar; }
    // The numbers under the bar.
    QString progressText() const;

    void reload();
    UiTask<> tap();

signals:
    // What it shows was built again (its entry may be a new one).
    void rendered();

private:
    UiTask<> _load(quint64 generation);
    void _render();

    std::shared_ptr<GrowthRepository> _repository;
    QString _userId;
    OnTap _onTap;
    AppGeneration _generation;
    std::optional<GrowthSummary> _summary;
    QPushButton *_entry = nullptr;
    QProgressBar *_bar = nullptr;
    QWidget *_content = nullptr;
};

// Another author's level on their profile: a compact badge that opens a sheet about levels.
// Nothing at all while loading, after a failure or when growth is not available there.
class GrowthPublicBadge : public QWidget {
    Q_OBJECT
public:
    GrowthPublicBadge(std::shared_ptr<GrowthRepository> repository, QString userId, QWidget *parent = nullptr);

    void setInputs(std::shared_ptr<GrowthRepository> repository, QString userId);
    const std::optional<GrowthPublicSummary> &shownSummary() const { return _summary; }
    GrowthLevelBadge *badge() const { return _badge; }
    UiTask<> openSheet();

private:
    UiTask<> _load(quint64 generation);
    void _render();

    std::shared_ptr<GrowthRepository> _repository;
    QString _userId;
    AppGeneration _generation;
    std::optional<GrowthPublicSummary> _summary;
    GrowthLevelBadge *_badge = nullptr;
};

} // namespace inkvale
