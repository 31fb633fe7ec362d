/*
 * Shows a small cloud icon with a word beside it for the backup state of one work and one user. A
 * refresh reads the stored state, reduces it to one of three statuses or none, sets the texts and
 * then paints. With no status the badge stays hidden. The current status is kept in the widget, so
 * a theme change can repaint the icon and label without reading the store again.
 */
#include "features/library/presentation/library_work_cloud_badge.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace inkvale {

namespace {

// A cloud outline with a mark inside: a tick (backed up), an arrow (pending) or a slash (paused).
QPixmap libraryCloudPixmap(LibraryWorkCloudStatus status, const QColor &color, qreal ratio) {
    // The drawing uses a 24-unit grid scaled to 15 logical pixels, so the pen of 2 units comes out
    // 1.25 wide. The bitmap itself is sized in device pixels: at ratio 2 it holds 30 by 30 and
    // still takes up 15 by 15.
    constexpr int size = 15;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath cloud;
    cloud.moveTo(7, 18.5);
    // Qt counts angles counter-clockwise from three o'clock, so the negative sweeps run clockwise:
    // the left lobe from its bottom up to its top, then the middle one over the top, then the
    // right one down. Closing the path draws the flat base.
    cloud.arcTo(QRectF(2, 10, 9, 9), 270, -180);
    cloud.arcTo(QRectF(6, 4.5, 11, 11), 160, -150);
    cloud.arcTo(QRectF(14, 9.5, 8, 9), 90, -180);
    cloud.closeSubpath();
    painter.drawPath(cloud);
    switch (status) {
    case LibraryWorkCloudStatus::backedUp:
        painter.drawPolyline(QPolygonF({QPointF(9, 13.5), QPointF(11.2, 15.6), QPointF(15, 11.5)}));
        break;
    case LibraryWorkCloudStatus::pending:
        painter.drawLine(QPointF(12, 16.5), QPointF(12, 10.5));
        painter.drawPolyline(QPolygonF({QPointF(9.5, 13), QPointF(12, 10.5), QPointF(14.5, 13)}));
        break;
    case LibraryWorkCloudStatus::paused:
        painter.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    return pixmap;
}

} // namespace

// The order of the tests decides: a work that has succeeded before but is paused now reads as
// paused. Backed up is returned only when a success time exists, which the tooltip relies on.
std::optional<LibraryWorkCloudStatus> libraryWorkCloudStatus(const std::optional<CloudBackupWorkState> &state) {
    if (!state || !state->enabled) return std::nullopt;
    if (state->pausedReason) return LibraryWorkCloudStatus::paused;
    if (state->lastSuccessfulAt) return LibraryWorkCloudStatus::backedUp;
    return LibraryWorkCloudStatus::pending;
}

LibraryWorkCloudBadge::LibraryWorkCloudBadge(std::shared_ptr<CloudBackupStateStore> store, QString userId,
                                             QString workId, QWidget *parent)
    : QWidget(parent), _store(std::move(store)), _userId(std::move(userId)), _workId(std::move(workId)) {
    // The name joins work and user, so badges for different pairs can be told apart.
    setObjectName(QStringLiteral("work-cloud-status-%1-%2").arg(_workId, _userId));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _icon = new QLabel(this);
    _icon->setFixedSize(15, 15);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    QFont font = _label->font();
    // A font sized in pixels reports a point size of -1, so the unit in use has to be found before
    // taking one off.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() - 1);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    _label->setFont(font);
    row->addWidget(_icon);
    row->addWidget(_label);
    // Nothing shows until a refresh finds a status.
    hide();
    libraryFollowTheme(this, [this] { _paint(); });
}

UiTask<> LibraryWorkCloudBadge::refresh() {
    const std::shared_ptr<CloudBackupStateStore> store = _store;
    // Each call takes a new number. If a second refresh starts while the first still waits, the
    // first resumes with 1 against 2 and leaves without touching the badge, so a late answer
    // cannot replace a newer one.
    const int generation = ++_generation;
    _show(std::nullopt);
    std::optional<CloudBackupWorkState> state;
    try {
        state = co_await store->read(_userId, _workId);
    } catch (...) {
        // An unreadable state shows no badge.
        reportDetachedFailure(std::current_exception(), QStringLiteral("library_work_cloud_badge"));
        state.reset();
    }
    if (generation != _generation) co_return;
    _show(state);
}

QString LibraryWorkCloudBadge::successTime(const QDateTime &instant, bool chinese) {
    const QDateTime local = instant.toLocalTime();
    if (chinese) return local.toString(QStringLiteral("yyyy/M/d HH:mm"));
    QString date = QLocale().dateFormat(QLocale::ShortFormat);
    // Short formats may carry a two-digit year; the full year reads unambiguously.
    if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QLocale().toString(local, date + QStringLiteral(" HH:mm"));
}

void LibraryWorkCloudBadge::_show(const std::optional<CloudBackupWorkState> &state) {
    _status = libraryWorkCloudStatus(state);
    if (!_status) {
        hide();
        return;
    }
    const bool chinese = libraryIsChinese();
    switch (*_status) {
    case LibraryWorkCloudStatus::paused:
        _label->setText(appText(QStringLiteral("libraryCloudBadgePaused")));
        setToolTip(appText(QString(MessageKeys::cloudSpacePaused)));
        break;
    case LibraryWorkCloudStatus::backedUp:
        _label->setText(appText(QStringLiteral("libraryCloudBadgeBackedUp")));
        setToolTip(appText(QString(MessageKeys::cloudSpaceLastSuccess), {}, {successTime(*state->lastSuccessfulAt, chinese)}));
        break;
    case LibraryWorkCloudStatus::pending:
        _label->setText(appText(QStringLiteral("libraryCloudBadgePending")));
        setToolTip(appText(QString(MessageKeys::cloudSpacePending)));
        break;
    }
    setAccessibleName(_label->text());
    _paint();
    show();
}

// The colours are fixed into the pixmap and the style sheet, so both are rebuilt here. The theme
// callback can arrive while there is no status, hence the early return before the optional is
// read.
void LibraryWorkCloudBadge::_paint() {
    if (!_status) return;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const QColor color = *_status == LibraryWorkCloudStatus::paused ? ThemeService::instance()->theme().scheme.error : colors.onSurfaceVariant;
    _icon->setPixmap(libraryCloudPixmap(*_status, color, devicePixelRatioF()));
    _label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
}

} // namespace inkvale
