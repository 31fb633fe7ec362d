#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_admin_records.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class AppSheetFrame;
class CallAdminRepository;

// One source's runs, newest as the server orders them, in a sheet at the bottom of the window
// whose grip resizes it between 30 % and 90 % of the window's height.
class CallAdminRunLogSheet : public QWidget {
    Q_OBJECT
public:
    CallAdminRunLogSheet(std::shared_ptr<CallAdminRepository> repository, CallSourceAdmin source, AppSheetFrame *frame,
                         QWidget *parent = nullptr);

    UiTask<> _load();
    static QString _statusLabel(const QString &status);
    static QColor _statusColor(const QString &status);
    static QString _statusIcon(const QString &status);
    // "03-05 09:07": no year.
    static QString _formatDateTime(const QDateTime &date);
    // The failure itself for a failed run that says why, else the counts.
    static QString subtitleOf(const CallSourceRunAdmin &run);

    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const QList<CallSourceRunAdmin> &runs() const { return _runs; }
    // Sets the sheet's height as a share of the window's, held between 30 % and 90 %.
    void resizeTo(double fraction);
    double heightFraction() const { return _fraction; }

    // Opens the sheet over the window of `context`, without waiting for it to close.
    static void open(QWidget *context, std::shared_ptr<CallAdminRepository> repository, CallSourceAdmin source);

signals:
    void loadFinished();

private:
    void _buildBody();

    std::shared_ptr<CallAdminRepository> _repository;
    CallSourceAdmin _source;
    QPointer<AppSheetFrame> _frame;
    QVBoxLayout *_column = nullptr;
    QWidget *_body = nullptr;
    bool _loading = true;
    std::optional<QString> _errorText;
    QList<CallSourceRunAdmin> _runs;
    double _fraction = 0.6;
};

} // namespace inkvale
