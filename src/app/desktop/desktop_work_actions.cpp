#include "app/desktop/desktop_work_actions.h"

#include "app/desktop/desktop_modal_layer.h"
#include "app/desktop/desktop_texts.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/library/data/writing_session_store.h"
#include "features/user/application/user_session_controller.h"
#include "l10n/app_localizations.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

// ---------------------------------------------------------------- hand-off

QString desktopHandoffErrorText(DesktopHandoffError error) {
    struct Pair {
        DesktopHandoffError error;
        const char *english;
        const char *chinese;
    };
    static const Pair pairs[] = {
        {DesktopHandoffError::signedOut, "Sign in before syncing.", "请先登录后再同步。"},
        {DesktopHandoffError::notSaved, "The editor has not saved yet. Please retry.", "编辑器尚未保存成功，请重试。"},
        {DesktopHandoffError::workSwitched, "The work was switched. Open sync again.", "当前作品已切换，请重新打开同步。"},
        {DesktopHandoffError::accountChanged, "The signed-in account changed. Sync again.", "登录账户已改变，请重新同步。"},
    };
    for (const Pair &pair : pairs) {
        if (pair.error == error) return desktopText(QString::fromUtf8(pair.english), QString::fromUtf8(pair.chinese));
    }
    return {};
}

DesktopHandoffException::DesktopHandoffException(const QString &message) : std::runtime_error(message.toStdString()) {}

DesktopCoordinatorHandoffBackup::DesktopCoordinatorHandoffBackup(std::shared_ptr<CloudBackupCoordinator> coordinator)
    : _coordinator(std::move(coordinator)) {}

QCoro::Task<QString> DesktopCoordinatorHandoffBackup::backupForHandoff(QString workId) {
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _coordinator;
    const CloudBackupRemoteWork verified = co_await coordinator->backupForHandoff(workId);
    co_return verified.revisionToken.value_or(QString());
}

namespace {
std::optional<QString> signedInUserId(const std::shared_ptr<UserSessionController> &session) {
    if (!session) return std::nullopt;
    const UserSessionState state = session->state();
    if (!state.isAuthenticated() || !state.identity || state.identity->id.isEmpty()) return std::nullopt;
    return state.identity->id;
}
} // namespace

QCoro::Task<WritingHandoffSnapshot> prepareDesktopHandoff(DesktopHandoffPrepareSteps steps, QString workId,
                                                         QString chapterId) {
    const std::optional<QString> user = signedInUserId(steps.session);
    if (!user) throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::signedOut));
    const bool flushed = steps.flush ? co_await steps.flush() : true;
    if (!flushed) throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::notSaved));
    if (steps.stillActive && !steps.stillActive()) {
        throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::workSwitched));
    }
    const QString revisionToken = co_await steps.backup->backupForHandoff(workId);
    const UserSessionState after = steps.session->state();
    if (!after.identity || after.identity->id != *user) {
        throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::accountChanged));
    }
    const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
    Json anchor;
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

QString desktopHandoffFailureText(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const DesktopHandoffException &handoff) {
        text = handoff.message();
    } catch (const AppException &app) {
        text = app.message().isEmpty() ? app.code() : app.message();
    } catch (const std::exception &other) {
        text = QString::fromUtf8(other.what());
    } catch (...) {
        text = describeException(error);
    }
    const QString prefix = QStringLiteral("Bad state: ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

DesktopWritingHandoffDialog::DesktopWritingHandoffDialog(Prepare prepare, Link link, std::optional<QString> workTitle,
                                                         std::optional<QString> chapterTitle, QWidget *parent)
    : QWidget(parent), _prepare(std::move(prepare)), _link(std::move(link)) {
    setObjectName(QStringLiteral("desktop-writing-handoff"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(desktopText(QStringLiteral("Continue on phone"), QStringLiteral("扫码接力写作")), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont = desktopScaledFont(titleFont, 1.2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto *close = desktopDialogCloseButton(QStringLiteral("desktop-writing-handoff-close"), this);
    connect(close, &QToolButton::clicked, this, &DesktopWritingHandoffDialog::closeRequested);
    header->addWidget(close);
    column->addLayout(header);
    // Titles are the author's text and errors may come from a server: never read as markup.
    for (const auto &[key, text] : {std::pair{QStringLiteral("desktop-writing-handoff-work"), workTitle},
                                    std::pair{QStringLiteral("desktop-writing-handoff-chapter"), chapterTitle}}) {
        if (!text) continue;
        auto *label = new QLabel(*text, this);
        label->setObjectName(key);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("desktop-writing-handoff-status"));
    _status->setTextFormat(Qt::PlainText);
    _status->setWordWrap(true);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(_status, 1);
    _retry = new QPushButton(desktopText(QStringLiteral("Retry"), QStringLiteral("重试")), this);
    _retry->setObjectName(QStringLiteral("desktop-writing-handoff-retry"));
    _retry->hide();
    connect(_retry, &QPushButton::clicked, this, [this] { detachTask(run(), QStringLiteral("desktop")); });
    column->addWidget(_retry, 0, Qt::AlignRight);
}

QCoro::Task<> DesktopWritingHandoffDialog::run() {
    const QPointer<DesktopWritingHandoffDialog> self(this);
    _retry->hide();
    _status->setText(desktopText(QStringLiteral("Backing up the work…"), QStringLiteral("正在同步作品…")));
    std::exception_ptr failure;
    QString shown;
    try {
        const WritingHandoffSnapshot snapshot = co_await _prepare();
        if (!self) co_return;
        if (self->_link) {
            const QUrl link = co_await self->_link(snapshot);
            shown = link.toString();
        } else {
            shown = desktopText(QStringLiteral("Cloud backup verified. QR handoff is not yet available."),
                                QStringLiteral("作品已同步至云端。扫码接力服务尚未启用。"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        self->_status->setText(desktopHandoffFailureText(failure));
        self->_retry->show();
    } else {
        self->_status->setText(shown);
    }
    emit self->finishedRun();
}

// ---------------------------------------------------------------- reader preview and submit

QRect desktopReaderPreviewGeometry(QSize window, std::optional<QRect> anchor) {
    const int w = window.width();
    const int h = window.height();
    const int height = std::min(h - 72, 760);
    const int width = std::clamp(int(w * 0.32), 300, 430);
    const int centre = anchor ? anchor->top() + anchor->height() / 2 - height / 2 : (h - height) / 2;
    const int top = std::clamp(centre, 12, std::max(12, h - height - 12));
    const int right = anchor ? std::max(12, w - anchor->left() + 10) : 62;
    return {w - right - width, top, width, std::max(0, height)};
}

QRect desktopSubmitDialogGeometry(QSize window) {
    const int side = std::max(0, std::min(std::min(window.width(), window.height()) - 48, 640));
    return {(window.width() - side) / 2, (window.height() - side) / 2, side, side};
}

std::optional<QRect> desktopAnchorRectOf(const QWidget *widget) {
    if (!widget || !widget->isVisible() || widget->size().isEmpty()) return std::nullopt;
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

QCoro::Task<> showDesktopReaderPreview(QWidget *context, std::optional<QRect> anchor,
                                       std::function<QWidget *(std::function<void()> close)> content) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.18);
    auto *surface = new DesktopDialogSurface(27);
    surface->setObjectName(QStringLiteral("desktop-reader-phone-preview"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(8, 8, 8, 8);
    const QPointer<DesktopModalLayer> guarded(layer);
    std::function<void()> close = [guarded] {
        if (guarded) guarded->reject();
    };
    if (content) {
        if (QWidget *view = content(close)) column->addWidget(view);
    }
    layer->setContent(surface, [anchor](QSize window) { return desktopReaderPreviewGeometry(window, anchor); });
    co_await DesktopModalLayer::run(layer);
}

QCoro::Task<> showDesktopSubmitWorkDialog(std::function<QWidget *()> content, QWidget *context) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.42);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-submit-work-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 10, 10, 10);
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(context);
    auto *title = new QLabel(l10n ? l10n->communitySubmitPageTitle() : desktopText(QStringLiteral("Submit work"), QStringLiteral("投稿")),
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
    if (content) {
        if (QWidget *view = content()) column->addWidget(view, 1);
    }
    const QPointer<DesktopModalLayer> guarded(layer);
    QObject::connect(close, &QToolButton::clicked, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    layer->setContent(surface, [](QSize window) { return desktopSubmitDialogGeometry(window); });
    co_await DesktopModalLayer::run(layer);
}

} // namespace inkvale
