#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_admin_records.h"
#include "features/social_core/domain/social_paged_response.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace inkvale {

class CallAdminRepository;

// One labelled line of a queue card: "label：value", the value wrapping.
QWidget *callAdminInfoLine(const QString &label, const QString &value, QWidget *parent);
// "2026-03-05": four-digit year, month and day from the value's own fields.
QString callAdminDateText(const QDateTime &date);
// "87%": the confidence times 100, halves away from zero.
QString callAdminConfidenceText(double confidence);

// A fetched call awaiting review: what the extractor read, its risks, approve and reject.
class CallAdminQueueItemCard : public SharedRoundedBox {
    Q_OBJECT
public:
    CallAdminQueueItemCard(const CallQueueItem &item, std::function<void()> onApprove, std::function<void()> onReject,
                           QWidget *parent = nullptr);

    // The word-count line's value, or none when neither bound is known.
    static std::optional<QString> _wordCountLabel(const CallQueueItem &item);
    static QString _formatDate(const QDateTime &date) { return callAdminDateText(date); }
    // The info lines as shown, "label：value", in order.
    static QStringList infoLines(const CallQueueItem &item);
    // The risk box's text, empty without flags.
    static QString riskText(const CallQueueItem &item);

    void setActionsEnabled(bool enabled);
    QPushButton *approveButton() const { return _approve; }
    QPushButton *rejectButton() const { return _reject; }
    bool showsRisk() const { return _risky; }

private:
    void _restyle();

    bool _risky = false;
    QPushButton *_approve = nullptr;
    QPushButton *_reject = nullptr;
};

// The review queue: the first page of waiting calls, each approved or rejected one at a time.
class CallAdminQueueTab : public QWidget {
    Q_OBJECT
public:
    explicit CallAdminQueueTab(std::shared_ptr<CallAdminRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _approve(CallQueueItem item);
    UiTask<> _reject(CallQueueItem item);
    void _showSnack(const QString &text);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const SocialPagedResponse<CallQueueItem> &page() const { return _page; }
    QList<CallAdminQueueItemCard *> cards() const;

signals:
    void loadFinished();
    void actionFinished();

private:
    void _render();
    void _setBusy(bool busy);

    std::shared_ptr<CallAdminRepository> _repository;
    QVBoxLayout *_column = nullptr;
    QWidget *_content = nullptr;
    bool _loading = true;
    bool _busy = false;
    quint64 _generation = 0;
    std::optional<QString> _errorText;
    SocialPagedResponse<CallQueueItem> _page;
};

} // namespace inkvale
