/*
 * Slides a panel with the caller's content in from the left over a dimmed window, and slides it
 * out again before the sheet ends. show() opens the drawer, parks the panel past the left edge,
 * starts the slide and waits for the frame to finish. The close button, Escape and, when asked
 * for, a press on the barrier all go through close(), whose slide ends in reject(). `_closing` and
 * `_animation` tell a resize whether it may put the panel at rest.
 */
#include "features/story/presentation/tree_outline_drawer.h"

#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace inkvale {

namespace {

// Paints the panel itself, so a grab shows what the author sees.
class TreeOutlineDrawerPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
        QPainter painter(this);
        painter.fillRect(rect(), colors.surfaceContainerLowest.isValid() ? colors.surfaceContainerLowest : colors.surface);
    }
};

} // namespace

TreeOutlineDrawer::TreeOutlineDrawer(QWidget *window, QWidget *content, const QString &barrierLabel,
                                     bool closeOnBarrierTap)
    : AppSheetFrame(window, AppSheetForm::dialog, false), _panel(new TreeOutlineDrawerPanel(this)),
      _close(new QToolButton(_panel)), _closeOnBarrierTap(closeOnBarrierTap) {
    setObjectName(QStringLiteral("treeOutlineDrawer"));
    setAccessibleName(barrierLabel);
    _panel->setObjectName(QStringLiteral("treeOutlineDrawerPanel"));
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 8, 0);
    header->addStretch(1);
    const QString closeText = appText(QStringLiteral("close"));
    _close->setObjectName(QStringLiteral("treeOutlineDrawerClose"));
    _close->setIcon(sharedLineIcon(QStringLiteral("close"), ThemeService::instance()->theme().scheme.onSurfaceVariant, 20));
    _close->setIconSize(QSize(20, 20));
    _close->setAutoRaise(true);
    _close->setToolTip(closeText);
    _close->setAccessibleName(closeText);
    _close->setFocusPolicy(Qt::StrongFocus);
    connect(_close, &QToolButton::clicked, this, &TreeOutlineDrawer::close);
    header->addWidget(_close);
    column->addLayout(header);
    // The layout makes the content a child of the panel, so it is deleted along with the drawer.
    if (content) column->addWidget(content, 1);
    // Escape takes the same way out as the button, so the panel slides before the sheet ends.
    escapeAction = [this] { close(); };
}

int TreeOutlineDrawer::_panelWidth() const { return int(std::round(width() * widthShare)); }

void TreeOutlineDrawer::resizeEvent(QResizeEvent *event) {
    AppSheetFrame::resizeEvent(event);
    const bool shown = !_animation || _animation->state() != QAbstractAnimation::Running;
    // The animation deletes itself when it stops, so a null pointer means the panel is at rest and
    // belongs at x 0. During a slide, or once closing began, the panel keeps its x and only its
    // size follows the window.
    _panel->setGeometry(shown && !_closing ? 0 : _panel->x(), 0, _panelWidth(), height());
}

void TreeOutlineDrawer::mousePressEvent(QMouseEvent *event) {
    // Slides out like the close button rather than vanishing as a plain dismissal would.
    if (_closeOnBarrierTap && !_panel->geometry().contains(event->position().toPoint())) {
        event->accept();
        close();
        return;
    }
    AppSheetFrame::mousePressEvent(event);
}

void TreeOutlineDrawer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor barrier(Qt::black);
    barrier.setAlphaF(float(barrierOpacity));
    painter.fillRect(rect(), barrier);
}

void TreeOutlineDrawer::_slide(bool in) {
    // Stopping early does not emit finished, so an interrupted slide cannot reject the sheet.
    if (_animation) _animation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(slideMilliseconds);
    // Starts from where the panel is now, so closing halfway through the opening slide turns back
    // without a jump.
    animation->setStartValue(double(_panel->x()));
    animation->setEndValue(in ? 0.0 : double(-_panelWidth()));
    animation->setEasingCurve(in ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(animation, &QVariantAnimation::valueChanged, _panel,
            [panel = _panel](const QVariant &value) { panel->move(int(std::round(value.toDouble())), 0); });
    if (!in) {
        connect(animation, &QVariantAnimation::finished, this, [this] { reject(); });
    }
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TreeOutlineDrawer::close() {
    // A second close during the slide out would restart it and put off the end.
    if (_closing || isFinished()) return;
    _closing = true;
    _slide(false);
}

QCoro::Task<> TreeOutlineDrawer::show(QWidget *context, QWidget *content, const QString &barrierLabel,
                                      bool closeOnBarrierTap) {
    QWidget *window = context ? context->window() : nullptr;
    QPointer<TreeOutlineDrawer> drawer = new TreeOutlineDrawer(window, content, barrierLabel, closeOnBarrierTap);
    if (context) connect(context, &QObject::destroyed, drawer.data(), &AppSheetFrame::abandon);
    drawer->open();
    // Comes after open(), as a resize before the first slide puts the panel at 0. In a window 400
    // wide the panel is 336 wide and starts at x -336.
    drawer->_panel->setGeometry(-drawer->_panelWidth(), 0, drawer->_panelWidth(), drawer->height());
    drawer->_slide(true);
    // A drawer that has already finished would not signal again, and waiting for it would never
    // end.
    if (!drawer->isFinished()) co_await qCoro(drawer.data(), &AppSheetFrame::finished);
    // The drawer may be deleted during the wait, so the guarded pointer is checked again.
    if (drawer) drawer->deleteLater();
}

} // namespace inkvale
