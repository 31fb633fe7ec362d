/*
 * Carries the desktop actions on a work: handing it to a phone, previewing it as a reader, and
 * submitting it. For a hand-off, prepareDesktopHandoff saves and backs up the work and returns a
 * snapshot; the dialog runs such a step, optionally turns the snapshot into a link, and shows the
 * result as text or a QR code. A generation counter in the dialog decides which run may still
 * change what is shown. The preview and submit functions wrap content supplied by the caller in a
 * modal layer, placed by the geometry functions here, and finish when the layer's run does.
 */
#include "app/desktop/desktop_work_actions.h"

#include "app/desktop/desktop_modal_layer.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/cloud_backup/presentation/writing_handoff_parts.h"
#include "features/cloud_backup/presentation/writing_handoff_texts.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/story/data/writing_session_store.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/qr_code_matrix.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

// ---------------------------------------------------------------- hand-off

QString desktopHandoffErrorText(DesktopHandoffError error) {
    struct Entry {
        DesktopHandoffError error;
        const char *key;
    };
    // The table holds message keys, not texts, so each call looks the text up afresh. A new error
    // value needs a row here, or its text comes out empty.
    static const Entry entries[] = {
        {DesktopHandoffError::signedOut, "desktopHandoffSignedOut"},
        {DesktopHandoffError::notSaved, "desktopHandoffNotSaved"},
        {DesktopHandoffError::workSwitched, "desktopHandoffWorkSwitched"},
        {DesktopHandoffError::accountChanged, "desktopHandoffAccountChanged"},
    };
    for (const Entry &entry : entries) {
        if (entry.error == error) return appText(QLatin1String(entry.key));
    }
    return {};
}

// The message is stored as UTF-8, so what() has to be read back as UTF-8.
DesktopHandoffException::DesktopHandoffException(const QString &message) : std::runtime_error(message.toStdString()) {}

DesktopCoordinatorHandoffBackup::DesktopCoordinatorHandoffBackup(std::shared_ptr<CloudBackupCoordinator> coordinator)
    : _coordinator(std::move(coordinator)) {}

QCoro::Task<QString> DesktopCoordinatorHandoffBackup::backupForHandoff(QString workId) {
    // The local copy keeps the coordinator alive across the suspension, even if this object is
    // destroyed meanwhile.
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _coordinator;
    const CloudBackupRemoteWork verified = co_await coordinator->backupForHandoff(workId);
    // A backup without a revision token yields an empty string rather than an error.
    co_return verified.revisionToken.value_or(QString());
}

namespace {
// None for a missing session, an unauthenticated state, a missing identity or an empty id, so
// callers have a single signed-out case to handle.
std::optional<QString> signedInUserId(const std::shared_ptr<UserSessionController> &session) {
    if (!session) return std::nullopt;
    const UserSessionState state = session->state();
    if (!state.isAuthenticated() || !state.identity || state.identity->id.isEmpty()) return std::nullopt;
    return state.identity->id;
}
} // namespace

// Runs in a fixed order: account, save, active work, upload, account again, writing position. Each
// failed check throws a DesktopHandoffException with a translated text, and nothing after it runs.
// The parameters are taken by value because the coroutine still needs them after it has been
// suspended.
QCoro::Task<WritingHandoffSnapshot> prepareDesktopHandoff(DesktopHandoffPrepareSteps steps, QString workId,
                                                         QString chapterId) {
    const std::optional<QString> user = signedInUserId(steps.session);
    if (!user) throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::signedOut));
    // Without a flush step there is nothing to wait for, and the work counts as saved. The flush
    // has to come before the backup, or the upload could miss the latest edits.
    const bool flushed = steps.flush ? co_await steps.flush() : true;
    if (!flushed) throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::notSaved));
    // The user may have opened another work while the flush was running; checking here stops the
    // hand-off before anything is uploaded.
    if (steps.stillActive && !steps.stillActive()) {
        throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::workSwitched));
    }
    const QString revisionToken = co_await steps.backup->backupForHandoff(workId);
    // The account is read again because it can change during the upload. The session pointer
    // cannot be null here, since signedInUserId gave an id for it.
    const UserSessionState after = steps.session->state();
    if (!after.identity || after.identity->id != *user) {
        throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::accountChanged));
    }
    const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
    Json anchor;
    // The stored position counts only if it belongs to the chapter being handed over. Otherwise
    // the anchor names the requested chapter with offset 0 and an empty node path, instead of
    // sending the reader to a place in a different chapter.
    if (session && session->chapterId == chapterId) {
        anchor = session->toJson();
    } else {
        anchor = Json::object();
        anchor["workId"] = workId.toStdString();
        anchor["chapterId"] = chapterId.toStdString();
        anchor["nodePath"] = Json::array();
        anchor["cursorOffset"] = 0;
        anchor["paragraphAnchor"] = "";
    }
    co_return WritingHandoffSnapshot{workId, chapterId, revisionToken, anchor};
}

QString desktopHandoffFailureText(std::exception_ptr error) { return writingHandoffFailureText(std::move(error)); }

// The text is encoded once, here, and painting only reads the matrix. If the text does not fit a
// code, the matrix is empty and the widget paints a plain white square.
DesktopHandoffQrCode::DesktopHandoffQrCode(const QString &text, QWidget *parent)
    : QWidget(parent), _matrix(QrCodeMatrix::encode(text)) {
    setObjectName(QStringLiteral("handoff-ready-qr"));
    setFixedSize(side, side);
    setAccessibleName(appText(MessageKeys::handoffQrCodeName));
    setAccessibleDescription(text);
}

void DesktopHandoffQrCode::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const std::optional<QrCodeMatrix> &matrix = _matrix;
    if (!matrix) return;
    // Whole device pixels per module, so no module is smeared across two pixels. The scale to
    // device pixels is the painter's: a widget painted into a high-density image reports its
    // screen's ratio as its own.
    const qreal scale = painter.deviceTransform().m11();
    const qreal ratio = scale > 0 ? scale : painter.device()->devicePixelRatioF();
    const int devicePixels = int(std::floor(side * ratio));
    // The quiet zone is counted on both sides, so the light margin shrinks and grows with the
    // modules. At 300 device pixels and a span of 41, a module is 300 / 41 = 7 pixels wide.
    const int span = matrix->size() + 2 * quietZone;
    const int module = devicePixels / span;
    // With fewer device pixels than modules no whole-pixel code is possible, and the square stays
    // white.
    if (module < 1) return;
    // Centres what the whole-number division left over: in the example 300 - 7 * 41 = 13 pixels
    // remain, so 6 go before the quiet zone.
    const int origin = (devicePixels - module * span) / 2 + quietZone * module;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Undoes the painter's device scale, so that the coordinates below count device pixels and
    // module edges fall exactly on them.
    painter.scale(1.0 / ratio, 1.0 / ratio);
    for (int y = 0; y < matrix->size(); ++y) {
        for (int x = 0; x < matrix->size(); ++x) {
            if (matrix->dark(x, y)) painter.fillRect(origin + x * module, origin + y * module, module, module, Qt::black);
        }
    }
}

namespace {

// One line, cut with an ellipsis to the width it gets; the whole text for a screen reader.
class HandoffElidedLabel : public QLabel {
public:
    HandoffElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), _full(text) {
        setTextFormat(Qt::PlainText);
        setAccessibleName(text);
        setText(text);
    }
    // A minimum width of 0 lets the layout make the label narrower than its text; with QLabel's
    // own hint a long title would resist being cut.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // Cut from the stored full text and not from the shown one, so that widening the label
        // brings the lost letters back.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width())));
    }

private:
    QString _full;
};

// These names end up in the dialog's "handoffState" property. Two of them differ from the
// enumerators: readyWithoutLink is "verified" and readyWithLink is "ready".
const char *handoffStateName(DesktopWritingHandoffDialog::State state) {
    switch (state) {
    case DesktopWritingHandoffDialog::State::preparing: return "preparing";
    case DesktopWritingHandoffDialog::State::failed: return "failed";
    case DesktopWritingHandoffDialog::State::readyWithoutLink: return "verified";
    case DesktopWritingHandoffDialog::State::readyWithLink: return "ready";
    }
    return "";
}

} // namespace

// Builds the parts that stay for the dialog's life: titles, an empty body and two buttons. It does
// not begin a run; that takes a call to start() or a click on the main button. An absent work or
// chapter title simply leaves its line out.
DesktopWritingHandoffDialog::DesktopWritingHandoffDialog(Prepare prepare, Link link, std::optional<QString> workTitle,
                                                         std::optional<QString> chapterTitle,
                                                         std::optional<QString> workId, QWidget *parent)
    : QWidget(parent), _prepare(std::move(prepare)), _linkBuilder(std::move(link)), _workId(std::move(workId)) {
    setObjectName(QStringLiteral("desktop-writing-handoff"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 18, 0, 18);
    outer->addStretch(1);
    auto *content = new QWidget(this);
    content->setFixedWidth(contentWidth);
    outer->addWidget(content);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *title = new QLabel(appText(MessageKeys::handoffDialogTitle), content);
    title->setObjectName(QStringLiteral("handoff-title"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = desktopScaledFont(title->font(), 1.2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    if (workTitle) {
        auto *label = new HandoffElidedLabel(*workTitle, content);
        label->setObjectName(QStringLiteral("handoff-work-title"));
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        column->addWidget(label);
    }
    if (chapterTitle) {
        auto *label = new HandoffElidedLabel(*chapterTitle, content);
        label->setObjectName(QStringLiteral("handoff-chapter-title"));
        label->setFont(desktopScaledFont(label->font(), 0.9));
        column->addWidget(label);
    }
    _body = new QWidget(content);
    _body->setObjectName(QStringLiteral("handoff-body"));
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 8, 0, 8);
    bodyLayout->setSpacing(10);
    column->addWidget(_body, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new QPushButton(appText(MessageKeys::handoffClose), content);
    _close->setObjectName(QStringLiteral("handoff-close"));
    _close->setAccessibleName(_close->text());
    _close->setProperty("appButton", QStringLiteral("text"));
    connect(_close, &QPushButton::clicked, this, &DesktopWritingHandoffDialog::close);
    actions->addWidget(_close);
    // Created without text or object name, as _render() sets both for the current state.
    _main = new QPushButton(content);
    _main->setProperty("appButton", QStringLiteral("filled"));
    connect(_main, &QPushButton::clicked, this, [this] { detachTask(this, start(), QStringLiteral("desktop")); });
    actions->addWidget(_main);
    column->addLayout(actions);
    // Has to come last, because _render() uses _body, _close and _main.
    _render();
}

DesktopWritingHandoffDialog::~DesktopWritingHandoffDialog() { ++_generation; }

// Does not hide or delete the widget; whoever listens to closeRequested has to do that. It hides
// QWidget::close(), which is not virtual, so a call through a QWidget pointer reaches Qt's version
// instead.
void DesktopWritingHandoffDialog::close() {
    // Results still on their way are dropped; the backup and the ticket stay made.
    ++_generation;
    emit closeRequested();
}

// One run from preparing to ready or failed. Each call takes a new generation, so a later start()
// or a close() overtakes the run: if this one holds 1 and the counter moves on to 2, it ends at
// its next check without touching the state or emitting finishedRun.
UiTask<> DesktopWritingHandoffDialog::start() {
    const quint64 generation = ++_generation;
    _state = State::preparing;
    _error.reset();
    // The former result is cleared before rendering, so an old link or error cannot show up beside
    // the new run.
    _snapshot.reset();
    _link.reset();
    _render();
    // The callables are copied into the coroutine, so that they outlast its suspensions
    // independently of the members.
    const Prepare prepare = _prepare;
    const Link linkBuilder = _linkBuilder;
    const auto current = [this, generation] { return _generation == generation; };
    try {
        // The work's id, never its title: the log may leave the machine with a report.
        AppDiagnostics::logFlow(QStringLiteral("handoff"),
                                QStringLiteral("sync start work=%1").arg(_workId.value_or(QStringLiteral("null"))));
        auto preparing = prepare();
        const WritingHandoffSnapshot snapshot = co_await std::move(preparing);
        // Needed after every co_await, since the dialog may have been closed or restarted during
        // the wait.
        if (!current()) co_return;
        std::optional<QUrl> link;
        // Without a link builder, or when it returns none, the run still succeeds and ends in
        // readyWithoutLink.
        if (linkBuilder) {
            auto linking = linkBuilder(snapshot);
            link = co_await std::move(linking);
            if (!current()) co_return;
            // A link no code holds would paint a blank square the phone cannot scan.
            if (link && !QrCodeMatrix::encode(link->toString(QUrl::FullyEncoded))) {
                // Thrown into the handler below, so an oversized link is shown as a failed run
                // with the retry button.
                throw AppException(QStringLiteral("handoff_link_unencodable"), QStringLiteral("the link is too long for a QR code"));
            }
        }
        AppDiagnostics::logFlow(QStringLiteral("handoff"),
                                QStringLiteral("ready revision=%1 qr=%2")
                                    .arg(snapshot.revisionToken, link ? QStringLiteral("true") : QStringLiteral("false")));
        _snapshot = snapshot;
        _link = link;
        _state = link ? State::readyWithLink : State::readyWithoutLink;
        _render();
    } catch (...) {
        // A failure of an overtaken run is dropped like its result; otherwise it would replace the
        // display of the newer run.
        if (!current()) co_return;
        const std::exception_ptr failure = std::current_exception();
        AppDiagnostics::logFlow(QStringLiteral("handoff"), QStringLiteral("failed ") + describeException(failure));
        _error = desktopHandoffFailureText(failure);
        _state = State::failed;
        _render();
    }
    // Reached after success and failure alike, but not by an overtaken run.
    emit finishedRun();
}

// Redraws the dialog from _state, _error, _snapshot and _link, so those have to be set before the
// call. The body gets a new display each time, while the two buttons are kept and only relabelled.
void DesktopWritingHandoffDialog::_render() {
    setProperty("handoffState", QLatin1String(handoffStateName(_state)));
    QVBoxLayout *column = nullptr;
    // The call also fills in column, the layout of the new display, which the cases below add to.
    QWidget *display = writingHandoffReplaceDisplay(_body, column);
    switch (_state) {
    case State::preparing:
        column->addWidget(new SharedProgressRing(32, QColor(), display), 0, Qt::AlignHCenter);
        column->addWidget(writingHandoffLabel(appText(MessageKeys::handoffPreparing), display));
        break;
    case State::failed: {
        column->addWidget(writingHandoffIcon(QStringLiteral("cloudOff"), display));
        QLabel *error = writingHandoffLabel(_error.value_or(QString()), display);
        error->setObjectName(QStringLiteral("handoff-sync-error"));
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(error);
        break;
    }
    case State::readyWithoutLink: {
        column->addWidget(writingHandoffIcon(QStringLiteral("cloudDone"), display));
        column->addWidget(writingHandoffLabel(appText(MessageKeys::handoffReadyWithoutLink), display));
        const QString revision = _snapshot ? _snapshot->revisionToken : QString();
        auto *line = new HandoffElidedLabel(
            appText(MessageKeys::handoffRevisionLine, {{QStringLiteral("revision"), revision}}), display);
        line->setObjectName(QStringLiteral("handoff-revision"));
        line->setAlignment(Qt::AlignHCenter);
        column->addWidget(line);
        break;
    }
    case State::readyWithLink: {
        // The same encoding that start() tested, so the text painted here is known to fit a code.
        const QString text = _link ? _link->toString(QUrl::FullyEncoded) : QString();
        column->addWidget(new DesktopHandoffQrCode(text, display), 0, Qt::AlignHCenter);
        column->addWidget(writingHandoffLabel(appText(MessageKeys::handoffReadyWithLink), display));
        auto *link = new HandoffElidedLabel(text, display);
        link->setObjectName(QStringLiteral("handoff-link"));
        link->setAlignment(Qt::AlignHCenter);
        link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(link);
        break;
    }
    }
    const bool preparing = _state == State::preparing;
    // Read before the button is disabled, because disabling a focused widget takes its focus away
    // and the answer would then be false.
    const bool hadFocus = _main->hasFocus();
    // The object name follows the state: busy during a run, retry after success as well as after
    // failure.
    _main->setObjectName(preparing ? QStringLiteral("handoff-sync-busy") : QStringLiteral("handoff-sync-retry"));
    _main->setText(preparing ? appText(MessageKeys::handoffSyncing)
                             : appText(_state == State::failed ? MessageKeys::handoffRetrySync : MessageKeys::handoffSyncAgain));
    _main->setAccessibleName(_main->text());
    _main->setEnabled(!preparing);
    // The keyboard stays in the dialog while the button waits.
    if (hadFocus && preparing) _close->setFocus();
}

// ---------------------------------------------------------------- reader preview and submit

QRect desktopHandoffDialogGeometry(QSize window) {
    // At most 420 by 560, centred, with 24 pixels left free on each side of a small window. A
    // window of 1280 by 800 gives (430, 120, 420, 560); one of 400 by 500 gives (24, 24, 352,
    // 452).
    const int width = std::min(420, std::max(0, window.width() - 48));
    const int height = std::min(560, std::max(0, window.height() - 48));
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

// Places the panel to the left of the anchor and level with its middle, or near the right edge
// without one. The anchor is in window coordinates, as desktopAnchorRectOf returns it. Without an
// anchor, a window of 1280 by 800 gives height 728, width 409, top 36 and left 1280 - 62 - 409 =
// 809.
QRect desktopReaderPreviewGeometry(QSize window, std::optional<QRect> anchor) {
    const int w = window.width();
    const int h = window.height();
    const int tallest = std::min(h - 72, 760);
    const int width = std::clamp(int(w * 0.32), 300, 430);
    // A button on the window's top bar: the panel starts below the bar instead of covering it.
    const int least = anchor && anchor->top() < 72 ? std::max(12, anchor->bottom() + 1 + 8) : 12;
    // An anchor at top 20 with height 32 has bottom() 51, so the panel may start at 51 + 1 + 8 =
    // 60; in a window 800 high that leaves 800 - 60 - 12 = 728.
    const int height = std::min(tallest, h - least - 12);
    const int centre = anchor ? anchor->top() + anchor->height() / 2 - height / 2 : (h - height) / 2;
    // The inner max keeps the upper bound from falling below the lower one in a low window, which
    // std::clamp does not allow.
    const int top = std::clamp(centre, least, std::max(least, h - height - 12));
    // The panel ends 10 pixels left of the anchor: with the anchor at 1200 in a window 1280 wide,
    // right is 90 and the panel's edge lies at 1190.
    const int right = anchor ? std::max(12, w - anchor->left() + 10) : 62;
    // In a very low window the height computed above can be negative; it is cut to 0 here.
    return {w - right - width, top, width, std::max(0, height)};
}

QRect desktopSubmitDialogGeometry(QSize window) {
    // A centred square bound by the window's shorter side: 1280 by 800 gives 640 at (320, 80),
    // while 600 by 500 gives 452 at (74, 24).
    const int side = std::max(0, std::min(std::min(window.width(), window.height()) - 48, 640));
    return {(window.width() - side) / 2, (window.height() - side) / 2, side, side};
}

// None for a null, hidden or empty widget, so that the preview falls back to its place without an
// anchor instead of aligning with something the user cannot see.
std::optional<QRect> desktopAnchorRectOf(const QWidget *widget) {
    if (!widget || !widget->isVisible() || widget->size().isEmpty()) return std::nullopt;
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The content builder receives a close function to call when it is done. A missing builder, or one
// that returns null, leaves the panel empty but still shown.
QCoro::Task<> showDesktopReaderPreview(QWidget *context, std::optional<QRect> anchor,
                                       std::function<QWidget *(std::function<void()> close)> content) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.18);
    auto *surface = new DesktopDialogSurface(27);
    surface->setObjectName(QStringLiteral("desktop-reader-phone-preview"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(8, 8, 8, 8);
    // The content may keep its close function longer than the layer lives; through the QPointer a
    // late call does nothing.
    const QPointer<DesktopModalLayer> guarded(layer);
    std::function<void()> close = [guarded] {
        if (guarded) guarded->reject();
    };
    if (content) {
        if (QWidget *view = content(close)) column->addWidget(view);
    }
    // The anchor is captured by value as it was at opening, so the panel does not follow a button
    // that moves later.
    layer->setContent(surface, [anchor](QSize window) { return desktopReaderPreviewGeometry(window, anchor); });
    co_await DesktopModalLayer::run(layer);
}

// Unlike the reader preview, this dialog brings its own header with a title and a close button,
// and the content fills the height below it.
QCoro::Task<> showDesktopSubmitWorkDialog(std::function<QWidget *(std::function<void()> close)> content, QWidget *context) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.42);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-submit-work-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 10, 10, 10);
    // The context may have no localizations of its own; the title then comes from the
    // application-wide texts.
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(context);
    auto *title = new QLabel(l10n ? l10n->communitySubmitPageTitle() : appText(QStringLiteral("desktopSubmitWork")),
                             surface);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setPixelSize(15);
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *close = desktopDialogCloseButton(QStringLiteral("desktop-submit-close"), surface);
    header->addWidget(close);
    column->addLayout(header);
    auto *divider = new QFrame(surface);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    const QPointer<DesktopModalLayer> guarded(layer);
    if (content) {
        std::function<void()> closeLayer = [guarded] {
            if (guarded) guarded->reject();
        };
        if (QWidget *view = content(std::move(closeLayer))) column->addWidget(view, 1);
    }
    // The layer is the connection's context object, so the connection ends with it. The button and
    // the content's close function both end in the same reject().
    QObject::connect(close, &QToolButton::clicked, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    layer->setContent(surface, [](QSize window) { return desktopSubmitDialogGeometry(window); });
    co_await DesktopModalLayer::run(layer);
}

} // namespace inkvale
