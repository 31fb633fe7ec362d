/*
 * Builds the parts of a two-pane library preview: a split sets two panes side by side, and a
 * detail pane stacks a header over either a scrolling column of rows or a centred note. The rows
 * are buttons that paint their own background and marks, while child widgets carry the text.
 * Painted parts read the current scheme colours at each paint, so their theme callback just asks
 * for a repaint; the plain labels get their colour again through a style sheet. Apart from the
 * split, the builder functions return widgets without a parent, so the caller has to place them in
 * a layout or under a parent that will own them.
 */
#include "features/library/presentation/library_preview_parts.h"

#include "app/app_theme_tokens.h"
#include "features/library/presentation/library_theme.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The pane divider: one pixel of the outline colour.
class LibraryPreviewDivider : public QWidget {
public:
    explicit LibraryPreviewDivider(QWidget *parent) : QWidget(parent) {
        setFixedWidth(1);
        libraryFollowTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), SharedSchemeColors::current().outlineVariant);
    }
};

SharedText *libraryPreviewLine(const QString &text, const QFont &font, bool muted, QWidget *parent) {
    auto *line = new SharedText(text, font, QColor(), 1, parent);
    // The colour is given as a function that looks up the scheme when called, so no colour of the
    // theme at build time is kept here.
    line->setColorSource([muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return muted ? colors.onSurfaceVariant : colors.onSurface;
    });
    // An ignored width keeps a long text from widening its pane; the height stays at the line's
    // own hint.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

} // namespace

// Both panes must be non-null; the box becomes their parent and so deletes them with itself.
QWidget *libraryPreviewSplit(const QString &key, int height, QWidget *left, QWidget *right, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(key);
    box->setFixedHeight(height);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    left->setParent(box);
    right->setParent(box);
    // This overrides the panes' own policies. With their width hints ignored, the 5:4 stretch
    // alone divides what the 21 pixels of gaps and divider leave: a box 291 wide gives 150 and
    // 120.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    row->addWidget(left, 5);
    row->addSpacing(10);
    row->addWidget(new LibraryPreviewDivider(box));
    row->addSpacing(10);
    row->addWidget(right, 4);
    return box;
}

// The rows and the optional last widget end up as children of the content widget, which the scroll
// area owns.
QScrollArea *libraryPreviewScroll(const QList<QWidget *> &rows, QWidget *after) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which rows with an ignored width need in order to
    // fill it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (QWidget *row : rows) column->addWidget(row);
    if (after) {
        // This adds to the column's spacing of 6, so the widget sits 10 pixels below the last row.
        column->addSpacing(4);
        column->addWidget(after, 0, Qt::AlignLeft);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget *libraryPreviewHeader(const QString &title, const QString &trailing) {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    SharedText *name = libraryPreviewLine(title, sharedTextFont(SharedTextRole::labelLarge, 600), false, header);
    name->setObjectName(QStringLiteral("library-preview-header-title"));
    // The title gets all the slack and gives way first in a narrow pane; the count keeps its own
    // width.
    row->addWidget(name, 1);
    auto *count = new QLabel(trailing, header);
    count->setObjectName(QStringLiteral("library-preview-header-count"));
    // By default a label guesses whether its text is rich; plain text shows any markup characters
    // as typed.
    count->setTextFormat(Qt::PlainText);
    count->setFont(sharedTextFont(SharedTextRole::labelSmall));
    libraryFollowTheme(count, [count] {
        count->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().onSurfaceVariant)));
    });
    row->addWidget(count);
    return header;
}

QLabel *libraryPreviewNote(const QString &text, bool centred) {
    auto *note = new QLabel(text);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(sharedTextFont(SharedTextRole::bodySmall));
    if (centred) note->setAlignment(Qt::AlignCenter);
    libraryFollowTheme(note, [note] {
        note->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().onSurfaceVariant)));
    });
    return note;
}

QWidget *libraryPreviewEmpty(const QString &text) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    QLabel *label = libraryPreviewNote(text, false);
    // Replaces the smaller font the note was built with; its colour and wrapping are kept.
    label->setFont(sharedTextFont(SharedTextRole::bodyMedium));
    label->setObjectName(QStringLiteral("library-preview-empty"));
    column->addWidget(label);
    return box;
}

// ---- Rows

LibraryPreviewRow::LibraryPreviewRow(const QString &key, const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent) {
    setObjectName(key);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // The row can be reached with the Tab key, but a click does not move the focus, and with it
    // the outline, here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    libraryFollowTheme(this, [this] { update(); });
}

// Selection is kept apart from the button's checked state and changes only the fill; clicking does
// not set it.
void LibraryPreviewRow::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

// The row creates no layout itself. Its height follows the one installed on it, or is 38 without
// one.
QSize LibraryPreviewRow::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize(120, 38);
}

QSize LibraryPreviewRow::minimumSizeHint() const {
    // Zero width lets the row shrink with its pane, while the height is still held.
    return QSize(0, sizeHint().height());
}

void LibraryPreviewRow::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _selected ? AppColors::atAlpha(colors.primaryContainer, 0.34) : colors.surfaceContainerLow;
    // The press tint is laid over the fill already chosen, so a selected row still differs from an
    // unselected one while held down.
    if (isDown()) fill = AppColors::over(AppColors::atAlpha(colors.onSurface, 0.08), fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The pen reaches 0.75 pixels to each side of its path, so an inset of 1 keeps the outline
        // inside the row.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
}

LibraryPreviewDotRow::LibraryPreviewDotRow(const QString &key, const QString &title, const QString &subtitle,
                                           QWidget *parent)
    : QAbstractButton(parent) {
    setObjectName(key);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    // The left margin leaves room for the 6-pixel dot and a gap of 6 before the text.
    column->setContentsMargins(12, 0, 0, 0);
    column->setSpacing(2);
    _title = libraryPreviewLine(title, sharedTextFont(SharedTextRole::bodySmall), false, this);
    _subtitle = libraryPreviewLine(subtitle, sharedTextFont(SharedTextRole::labelSmall), true, this);
    column->addWidget(_title);
    column->addWidget(_subtitle);
    libraryFollowTheme(this, [this] { update(); });
}

QString LibraryPreviewDotRow::title() const { return _title->text(); }
QString LibraryPreviewDotRow::subtitle() const { return _subtitle->text(); }

// No null check is needed, as the constructor always installs the layout.
QSize LibraryPreviewDotRow::sizeHint() const { return layout()->sizeHint(); }
QSize LibraryPreviewDotRow::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void LibraryPreviewDotRow::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        // When the row is both pressed and focused, the stronger pressed tint wins.
        painter.setBrush(AppColors::atAlpha(colors.onSurface, isDown() ? 0.08 : 0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    // The dot follows the title's laid-out position: with the title at 0 it covers 4 to 10.
    painter.drawEllipse(QRectF(0, _title->geometry().top() + 4, 6, 6));
}

// The header shows in both cases; the note's text is used only when there are no rows.
QWidget *libraryPreviewDetailPane(const QString &key, const QString &title, const QString &trailing,
                                  const QList<QWidget *> &rows, const QString &emptyNote) {
    auto *pane = new QWidget;
    pane->setObjectName(key);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(libraryPreviewHeader(title, trailing));
    if (rows.isEmpty()) {
        column->addWidget(libraryPreviewNote(emptyNote, true), 1);
    } else {
        column->addWidget(libraryPreviewScroll(rows), 1);
    }
    return pane;
}

} // namespace inkvale
