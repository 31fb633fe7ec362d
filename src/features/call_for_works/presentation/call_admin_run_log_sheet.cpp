/*
 * Shows the past runs of one call source in a bottom sheet whose height the user can change.
 * open() starts showRunLog(), which has the sheet frame build a CallAdminRunLogSheet; its
 * constructor puts the grip on top and begins _load(). Loading, error, empty and list views
 * replace one another below the grip in _buildBody(). The grip works out a fraction of the height
 * and hands it to resizeTo(), which alone limits it and applies it to the frame.
 */
#include "features/call_for_works/presentation/call_admin_run_log_sheet.h"

#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

const AppColorScheme &runScheme() { return ThemeService::instance()->theme().scheme; }

const QString &runLogSource() {
    static const QString source = QStringLiteral("call.admin.runs");
    return source;
}

// The sheet's top edge: dragged, or moved with the arrow keys, it resizes the sheet. A drag
// on the list below only scrolls the list.
class RunLogGrip final : public QWidget {
public:
    explicit RunLogGrip(CallAdminRunLogSheet *sheet) : QWidget(sheet), _sheet(sheet) {
        setObjectName(QStringLiteral("call-admin-runs-grip"));
        setFixedHeight(18);
        setCursor(Qt::SizeVerCursor);
        // Focus by Tab or by click is what lets the arrow keys reach keyPressEvent().
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(appText(MessageKeys::callAdminSourceRunsTitle));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = runScheme().onSurfaceVariant;
        color.setAlphaF(hasFocus() ? 0.8 : 0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // A bar 36 by 4, centred across the strip and down its 18 pixels: 7 above, 4 for the bar,
        // 7 below. It is drawn stronger with focus, the sign that the arrow keys will work.
        painter.drawRoundedRect(QRectF(width() / 2.0 - 18, 7, 36, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent *event) override {
        // Measured on the screen, not within the grip: the grip moves with the sheet's edge, so
        // its own coordinates would shift under a still pointer.
        _pressY = event->globalPosition().y();
        _startFraction = _sheet->heightFraction();
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        const QWidget *window = _sheet->window();
        // The window's height is the divisor below, so a window without height is left alone.
        if (!window || window->height() <= 0) return;
        const double moved = _pressY - event->globalPosition().y();
        // Computed from the press each time rather than added up move by move. In a window 1000
        // high, a drag up by 150 from 0.6 asks for 0.75. Up is positive because screen coordinates
        // grow downwards.
        _sheet->resizeTo(_startFraction + moved / window->height());
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            // One key press moves the edge by a tenth, from 0.6 to 0.7 for Up; resizeTo() stops it
            // at the limits.
            _sheet->resizeTo(_sheet->heightFraction() + (event->key() == Qt::Key_Up ? 0.1 : -0.1));
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    CallAdminRunLogSheet *_sheet;
    double _pressY = 0;
    double _startFraction = 0.6;
};

// Repository and source are taken by value, since they must last as long as the suspended
// coroutine, and the builder keeps copies of its own for the sheet it creates.
UiTask<> showRunLog(QWidget *context, std::shared_ptr<CallAdminRepository> repository, CallSourceAdmin source) {
    AppSheetConfig config;
    config.title = appText(MessageKeys::callAdminSourceRunsTitle);
    config.contentKey = QStringLiteral("call-admin-runs-sheet");
    config.form = AppSheetForm::bottomSheet;
    // With equal bounds the sheet opens at 60% whatever its content, so it doesn't jump when the
    // loading view gives way to a short list. Later changes of height come from resizeTo().
    config.minHeightFraction = 0.6;
    config.maxHeightFraction = 0.6;
    config.maxWidth = 720;
    const AppSheet::Builder builder = [repository, source](AppSheetFrame &frame) -> QWidget * {
        return new CallAdminRunLogSheet(repository, source, &frame);
    };
    QCoro::Task<std::optional<QVariant>> sheet = AppSheet::show(context, config, builder);
    co_await std::move(sheet);
}

} // namespace

// The grip is added before the load starts, because _load() appends a body to the column straight
// away and the grip has to stay first.
CallAdminRunLogSheet::CallAdminRunLogSheet(std::shared_ptr<CallAdminRepository> repository, CallSourceAdmin source,
                                           AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _source(std::move(source)), _frame(frame) {
    setObjectName(QStringLiteral("call-admin-runs"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 0, 16, 12);
    _column->setSpacing(8);
    _column->addWidget(new RunLogGrip(this));
    detachTask(this, _load(), runLogSource());
}

// Returns without waiting for the sheet to close, and nothing is reported back to the caller.
void CallAdminRunLogSheet::open(QWidget *context, std::shared_ptr<CallAdminRepository> repository, CallSourceAdmin source) {
    detachTask(context, showRunLog(context, std::move(repository), std::move(source)), runLogSource());
}

void CallAdminRunLogSheet::resizeTo(double fraction) {
    // The sheet keeps between 30% and 90% of the height, so it can be neither dragged shut nor
    // over the whole frame: a request for 0.95 becomes 0.9.
    _fraction = std::clamp(fraction, 0.3, 0.9);
    if (!_frame || !_frame->surface()) return;
    // Truncated to whole pixels: 0.75 of a frame 801 high is 600.75 and gives 600.
    const int height = static_cast<int>(_fraction * _frame->height());
    _frame->setSurface(_frame->surface(), _frame->width(), height, height);
}

// A status other than "success" and "partial", even one not known here, is labelled as failed.
// _statusColor() and _statusIcon() make the same split, and a new status has to be added to all
// three for its row to agree with itself.
QString CallAdminRunLogSheet::_statusLabel(const QString &status) {
    if (status == QLatin1String("success")) return appText(MessageKeys::callAdminRunStatusSuccess);
    if (status == QLatin1String("partial")) return appText(MessageKeys::callAdminRunStatusPartial);
    return appText(MessageKeys::callAdminRunStatusFailed);
}

QColor CallAdminRunLogSheet::_statusColor(const QString &status) {
    const AppColorScheme &scheme = runScheme();
    if (status == QLatin1String("success")) return scheme.primary;
    // A scheme may come without a tertiary colour; the secondary one then stands in, still
    // distinct in role from success and failure.
    if (status == QLatin1String("partial")) return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    return scheme.error;
}

QString CallAdminRunLogSheet::_statusIcon(const QString &status) {
    if (status == QLatin1String("success")) return QStringLiteral("checkCircle");
    // The icon named "error" marks a partial run; a failed one gets "close".
    if (status == QLatin1String("partial")) return QStringLiteral("error");
    return QStringLiteral("close");
}

// Month, day and time without the year, in the value's own time zone: 5 March, 7:04 gives "03-05
// 07:04".
QString CallAdminRunLogSheet::_formatDateTime(const QDateTime &date) {
    return QStringLiteral("%1-%2 %3:%4")
        .arg(date.date().month(), 2, 10, QLatin1Char('0'))
        .arg(date.date().day(), 2, 10, QLatin1Char('0'))
        .arg(date.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(date.time().minute(), 2, 10, QLatin1Char('0'));
}

// The server's message replaces the counts only when the status is exactly "failed" and a message
// is present. A failed run without one falls back to the returned, created and skipped numbers.
QString CallAdminRunLogSheet::subtitleOf(const CallSourceRunAdmin &run) {
    if (run.status == QLatin1String("failed") && run.errorMessage) return *run.errorMessage;
    return appText(MessageKeys::callAdminRunSummary, {{QStringLiteral("returned"), QString::number(run.candidatesReturned)},
                                                      {QStringLiteral("created"), QString::number(run.itemsCreated)},
                                                      {QStringLiteral("skipped"), QString::number(run.itemsSkipped)}});
}

// There is no generation counter as in the queue tab: here a load is started by the constructor or
// by the retry button, and that button disappears as soon as the loading view takes its place.
UiTask<> CallAdminRunLogSheet::_load() {
    _loading = true;
    _errorText.reset();
    _buildBody();
    try {
        QCoro::Task<SocialPagedResponse<CallSourceRunAdmin>> listing = _repository->listSourceRuns(_source.id);
        SocialPagedResponse<CallSourceRunAdmin> page = co_await std::move(listing);
        _runs = std::move(page.items);
    } catch (...) {
        _errorText = callAdminErrorMessage(*_repository, std::current_exception());
    }
    _loading = false;
    _buildBody();
    emit loadFinished();
}

void CallAdminRunLogSheet::_buildBody() {
    // Deletion is deferred because a retry click can lead here while the clicked button, part of
    // the old body, is still handling it.
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    if (_loading) {
        _body = callLoadingView(this);
    } else if (_errorText) {
        _body = callStatePanel(QStringLiteral("call-admin-runs-error"), appText(MessageKeys::callRetryTitle), *_errorText,
                               appText(MessageKeys::callRetryAction), [this] { detachTask(this, _load(), runLogSource()); });
    } else if (_runs.isEmpty()) {
        _body = callStatePanel(QStringLiteral("call-admin-runs-empty"), QString(), appText(MessageKeys::callAdminSourceRunsEmpty));
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("call-admin-runs-list"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Makes the viewport and the list inside it transparent as well, so the sheet's own
        // background shows through.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *list = new QWidget(scroll);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (qsizetype i = 0; i < _runs.size(); ++i) {
            const CallSourceRunAdmin &run = _runs.at(i);
            // Dividers go between rows, none before the first: three runs get two.
            if (i > 0) {
                auto *divider = new QFrame(list);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: %1;").arg(runScheme().outlineVariant.name()));
                column->addWidget(divider);
            }
            auto *row = new QWidget(list);
            row->setObjectName(QStringLiteral("call-admin-run-") + run.id);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(4, 10, 4, 10);
            line->setSpacing(12);
            auto *icon = new QLabel(row);
            icon->setObjectName(QStringLiteral("call-admin-run-icon"));
            icon->setFixedSize(22, 22);
            icon->setProperty("lineIcon", _statusIcon(run.status));
            // Copied because the colour lambda is kept for later repaints, while run refers to an
            // element of _runs that a new load replaces.
            const QString status = run.status;
            sharedBindLineIcon(icon, _statusIcon(status), [status] { return _statusColor(status); }, 22);
            line->addWidget(icon, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            const QString title = _statusLabel(run.status);
            const QString subtitle = subtitleOf(run);
            texts->addWidget(callText(title, SharedTextRole::bodyMedium, 1, [] { return runScheme().onSurface; }, row, 600));
            texts->addWidget(callText(subtitle, SharedTextRole::bodySmall, 10000, [] { return runScheme().onSurfaceVariant; }, row));
            line->addLayout(texts, 1);
            const QString when = _formatDateTime(run.startedAt);
            line->addWidget(callText(when, SharedTextRole::labelSmall, 1, [] { return runScheme().onSurfaceVariant; }, row), 0,
                            Qt::AlignTop);
            // Outcome, details and time are separate labels; joined here, they are announced as
            // one entry.
            row->setAccessibleName(title + QStringLiteral(", ") + subtitle + QStringLiteral(", ") + when);
            column->addWidget(row);
        }
        // Takes up the spare height, so a few runs stay at the top instead of spreading over the
        // sheet.
        column->addStretch(1);
        scroll->setWidget(list);
        _body = scroll;
    }
    // The body has the stretch and the grip a fixed height, so a resize of the sheet goes entirely
    // to the body.
    _column->addWidget(_body, 1);
    _body->show();
}

} // namespace inkvale
