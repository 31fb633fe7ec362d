#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/community/domain/academy_master.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AcademyMasterRepository;

// The text of a refund debt: "¥" and the yuan in their shortest form (1200 fen → "¥12.0",
// 1234 → "¥12.34", absent → "¥0.0").
QString academyMasterRefundDebtText(const Json &refundDebt);

// The user's page of the academy-master programme: a dean's progress and application, a
// certified master's direct academies, promotion results over a chosen window, earnings and
// refund debt. It changes nothing on the server but by the application.
class AcademyMasterPage : public QWidget {
    Q_OBJECT
public:
    explicit AcademyMasterPage(std::shared_ptr<AcademyMasterRepository> repository, QWidget *parent = nullptr);

    UiTask<> reload();
    UiTask<> apply();
    UiTask<> showPerformance(QString academyId);
    // Stores the window (7, 30 or 90 days) and reloads everything.
    void selectDays(int days);

    bool isLoading() const { return _loading; }
    bool isApplying() const { return _applying; }
    int days() const { return _days; }
    const std::optional<QString> &errorText() const { return _error; }
    const std::optional<QString> &warning() const { return _warning; }
    const std::optional<AcademyMasterStatus> &status() const { return _status; }

signals:
    void reloadFinished();
    void performanceShown();

private:
    void _render();
    // The apply button's label and state follow the flow without rebuilding the page under it.
    void _syncApplyButton();
    QWidget *_buildContent();
    QWidget *_standingCard();
    QWidget *_academiesSection();
    QWidget *_windowSelector();
    QWidget *_promotionCard();
    QWidget *_earningsSection();

    std::shared_ptr<AcademyMasterRepository> _repository;
    AppGeneration _loads;
    std::optional<AcademyMasterStatus> _status;
    std::optional<Json> _academies;
    std::optional<Json> _earnings;
    std::optional<Json> _promotion;
    std::optional<Json> _refundDebt;
    std::optional<QString> _error;
    std::optional<QString> _warning;
    bool _loading = true;
    bool _applying = false;
    int _days = 30;

    QPointer<QPushButton> _applyButton;
    QToolButton *_refresh = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QLabel *_message = nullptr;
    QVBoxLayout *_contentColumn = nullptr;
};

} // namespace inkvale
