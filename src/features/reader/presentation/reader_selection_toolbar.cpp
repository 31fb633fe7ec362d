/*
 * Shows a small bar of actions over the selected text, as a child of the page it serves. The
 * constructor builds the buttons the given actions allow, measures the row and places the bar once
 * through placement(); the caller still has to show it. A button either closes the bar and then
 * runs its action, or leaves it open. However the bar gets hidden, hideEvent() hands back the
 * keyboard focus and emits closed().
 */
#include "features/reader/presentation/reader_selection_toolbar.h"

#include "app/platform/platform_profile.h"
#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/reader/domain/reader_copy.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace inkvale {

QString ReaderSelectionToolbar::noteLabel() { return appText(QStringLiteral("readerAnnotationLabelNote")); }
QString ReaderSelectionToolbar::foreshadowLabel() { return appText(QStringLiteral("readerAnnotationLabelForeshadow")); }
QString ReaderSelectionToolbar::ideaLabel() { return appText(QStringLiteral("readerAnnotationLabelIdea")); }
QString ReaderSelectionToolbar::highlightLabel() { return appText(QStringLiteral("readerAnnotationLabelHighlight")); }

// The host must not be null, and the anchor is in its coordinates, since the bar is moved as its
// child. Closing also deletes the bar, so holders should expect their pointer to end with it.
ReaderSelectionToolbar::ReaderSelectionToolbar(QWidget *host, QPoint anchor, Actions actions) : QFrame(host) {
    setObjectName(QStringLiteral("reader-selection-toolbar"));
    setAttribute(Qt::WA_DeleteOnClose);
    const AppTheme &theme = ThemeService::instance()->theme();
    const QColor surface = theme.scheme.surfaceContainerHigh;
    const QColor text = theme.scheme.onSurface;
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("#reader-selection-toolbar { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                 "#reader-selection-toolbar QToolButton { border: none; padding: 4px 8px; color: %3; }"
                                 "#reader-selection-toolbar QToolButton:hover { background: %2; border-radius: 8px; }")
                      .arg(surface.name(), theme.scheme.outlineVariant.name(), text.name()));

    auto *content = new QWidget;
    // Has to exist before the first _addButton(), which appends to it.
    _row = new QHBoxLayout(content);
    _row->setContentsMargins(6, 4, 6, 4);
    _row->setSpacing(2);
    _addButton(QStringLiteral("reader-selection-copy"), QStringLiteral("document"), ReaderCopy::copySelection(),
               actions.copy, true);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.outlineVariant.name()));
    _row->addWidget(divider);
    if (actions.openComments) {
        // Opening the panel leaves the toolbar where it is.
        _addButton(QStringLiteral("reader-selection-comments"), QStringLiteral("chatBubble"),
                   ReaderCopy::openComments(), actions.openComments, false);
    }
    if (actions.annotationsEnabled) {
        // Copied into each button's handler because actions ends with the constructor. The
        // handlers call it unchecked, so annotationsEnabled requires a callable annotate.
        const auto annotate = actions.annotate;
        _addButton(QStringLiteral("reader-selection-note"), QStringLiteral("notes"), noteLabel(),
                   [annotate] { annotate(ReaderAnnotationType::note); }, true);
        // The captions and the stored types differ: foreshadow is kept as an underline, and idea
        // below as a thought.
        _addButton(QStringLiteral("reader-selection-foreshadow"), QStringLiteral("flag"), foreshadowLabel(),
                   [annotate] { annotate(ReaderAnnotationType::underline); }, true);
        _addButton(QStringLiteral("reader-selection-idea"), QStringLiteral("autoAwesome"), ideaLabel(),
                   [annotate] { annotate(ReaderAnnotationType::thought); }, true);
        _addButton(QStringLiteral("reader-selection-highlight"), QStringLiteral("paintRoller"), highlightLabel(),
                   actions.highlight, true);
    }

    _scroll = new QScrollArea(this);
    _scroll->setWidget(content);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(_scroll);

    // The row scrolls sideways only when the page is too narrow for it.
    const QSize natural = content->sizeHint();
    const QRect page = host->rect();
    // The 8 is the layout's margin of 4 on both sides. A row of 300 needs 308: on a page 280 wide
    // the bar becomes 280 wide and grows in height by the scroll bar, which would otherwise cover
    // the buttons.
    const int wanted = natural.width() + 8;
    const bool fits = wanted <= page.width();
    _scroll->setHorizontalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    const int height = natural.height() + 8 + (fits ? 0 : _scroll->horizontalScrollBar()->sizeHint().height());
    resize(std::min(wanted, page.width()), height);
    // Comes after resize(), since the placement is worked out from the final size.
    move(placement(size(), anchor, page, 0));
    raise();
}

QToolButton *ReaderSelectionToolbar::_addButton(const QString &objectName, const QString &icon, const QString &label,
                                                std::function<void()> action, bool hidesFirst) {
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    const QColor color = ThemeService::instance()->theme().scheme.onSurface;
    button->setIcon(sharedLineIcon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    QPointer<ReaderSelectionToolbar> self(this);
    connect(button, &QToolButton::clicked, this, [self, action, hidesFirst] {
        if (!self) return;
        // Closing first means the focus is handed back and closed() is emitted before the action
        // runs. The deletion itself is deferred by Qt, so this handler and its action are still
        // there for the next line.
        if (hidesFirst) self->close();
        if (action) action();
    });
    _row->addWidget(button);
    return button;
}

QToolButton *ReaderSelectionToolbar::button(const QString &objectName) const {
    // Null when the bar was built without that button, such as comments with no openComments
    // action.
    return findChild<QToolButton *>(objectName);
}

// The bar opens towards the middle of the page. On a page 900 wide with a bar of 300, an anchor at
// 200 puts its left edge there, one at 450 centres it from 300, and one at 800 puts its right edge
// there, from 500.
QPoint ReaderSelectionToolbar::placement(QSize size, QPoint anchor, QRect page, int topInset) {
    const int w = page.width();
    int x;
    const int relative = anchor.x() - page.left();
    if (relative <= w / 3.0) {
        x = anchor.x();
    } else if (relative >= 2 * w / 3.0) {
        x = anchor.x() - size.width();
    } else {
        x = anchor.x() - size.width() / 2;
    }
    // Keeps the bar on the page: 500 wide on a page of 600, an anchor at 150 is moved back to 100.
    // The inner max covers a bar wider than the page, since std::clamp is undefined when the upper
    // bound lies below the lower.
    x = std::clamp(x, page.left(), std::max(page.left(), page.left() + w - size.width()));
    // Sits 6 above the anchor, but never above the page's top edge plus the inset: with an anchor
    // at 40 and a height of 60, -26 becomes 0, and the bar then lies over the anchor.
    const int y = std::max(page.top() + topInset, anchor.y() - size.height() - 6);
    return {x, y};
}

void ReaderSelectionToolbar::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    // Closed while it had the keyboard (a button pressed from the keys), it gives it to the
    // view whose text it served: a sheet the button opens then returns it there, not to the
    // window's first control.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
            // Tests the click bit, which StrongFocus and WheelFocus contain too; a parent that
            // takes focus by Tab alone is passed over.
            if (up->isVisible() && up->isEnabled() && (up->focusPolicy() & Qt::ClickFocus)) {
                up->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // Emitted last, so listeners find the focus already settled. It comes from hiding, so hide()
    // or a hidden parent brings it as well as close().
    emit closed();
}

} // namespace inkvale
