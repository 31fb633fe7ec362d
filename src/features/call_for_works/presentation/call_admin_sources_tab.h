#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_admin_records.h"
#include "features/social_core/domain/social_paged_response.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class CallAdminRepository;
class SharedPanelSwitch;

// "2026-03-05 09:07" from the value's own fields.
QString callAdminDateTimeText(const QDateTime &date);

// A pill: the text in the colour, small and bold, on the colour at 14 %.
class CallAdminBadge : public SharedRoundedBox {
    Q_OBJECT
public:
    CallAdminBadge(const QString &text, std::function<QColor()> color, QWidget *parent = nullptr);
    QString text() const { return _text; }

private:
    QString _text;
};

struct CallAdminSourceCardActions {
    std::function<void(bool)> toggle;
    std::function<void()> edit;
    std::function<void()> runNow;
    std::function<void()> viewRuns;
    std::function<void()> remove;
};

// One fetch source: its switch, trust and state, last run and failures, its prompt on demand,
// and its four actions.
class CallAdminSourceCard : public SharedRoundedBox {
    Q_OBJECT
public:
    CallAdminSourceCard(const CallSourceAdmin &source, bool busy, CallAdminSourceCardActions actions, QWidget *parent = nullptr);

    static QString _formatDateTime(const QDateTime &date) { return callAdminDateTimeText(date); }
    // The card's texts under the badges, in order (last run, failures, last error).
    QStringList statusLines() const;
    // Busy disables the switch and the four actions; the details button stays.
    void setBusy(bool busy);
    QString trustText() const;
    bool detailsShown() const { return _details; }
    SharedPanelSwitch *enabledSwitch() const { return _switch; }
    QPushButton *detailsButton() const { return _detailsButton; }
    QList<QPushButton *> actionButtons() const { return _actions; }

private:
    void _showDetails(bool shown);

    CallSourceAdmin _source;
    bool _details = false;
    QStringList _statusLines;
    QString _trust;
    SharedPanelSwitch *_switch = nullptr;
    QWidget *_detailsBox = nullptr;
    QPushButton *_detailsButton = nullptr;
    QList<QPushButton *> _actions;
};

// The fetch sources: listed, added, edited, switched, run at once, deleted, one at a time,
// and each one's run log in a sheet.
class CallAdminSourcesTab : public QWidget {
    Q_OBJECT
public:
    explicit CallAdminSourcesTab(std::shared_ptr<CallAdminRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _openCreateDialog();
    UiTask<> _openEditDialog(CallSourceAdmin source);
    UiTask<> _toggleEnabled(CallSourceAdmin source, bool value);
    UiTask<> _runNow(CallSourceAdmin source);
    void _viewRuns(const CallSourceAdmin &source);
    UiTask<> _delete(CallSourceAdmin source);
    void _showSnack(const QString &text);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const SocialPagedResponse<CallSourceAdmin> &page() const { return _page; }
    CallAdminSourceCard *card(const QString &sourceId) const;

signals:
    void loadFinished();
    void actionFinished();
    void busyChanged();

private:
    // The form, new or for the source, then its request.
    UiTask<> _submitForm(std::optional<CallSourceAdmin> source);
    // Every action's frame: busy while its request runs, a failure in a snack bar.
    bool _begin();
    void _fail(std::exception_ptr error);
    void _end();
    void _setBusy(bool busy);
    void _render();

    std::shared_ptr<CallAdminRepository> _repository;
    QVBoxLayout *_column = nullptr;
    QWidget *_content = nullptr;
    bool _loading = true;
    bool _busy = false;
    quint64 _generation = 0;
    std::optional<QString> _errorText;
    SocialPagedResponse<CallSourceAdmin> _page;
};

} // namespace inkvale
