#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace inkvale {

class SharedInkBox;
class SharedText;

// The outlined card of the library: the surface colour inside a rounded outline.
void libraryPaintOutlinedCard(QWidget *card, qreal radius);
// Lays out such a card: its upper part, which answers a tap when there is a handler and which
// the caller fills, and the footer (when given) below it. The card repaints with the theme.
SharedInkBox *libraryCardParts(QWidget *card, QWidget *footer, const std::function<void()> &onTap, qreal radius);

// A route page's top bar, 56 high, with the back control (leaving by it gives the opener no
// result) named `backName`; the caller adds the title and actions to `row`.
QWidget *libraryRouteTopBar(QWidget *page, const QString &backName, QHBoxLayout *&row);

// The body of a detail sheet that scrolls: `box` holds a frameless scroll area over `inner`,
// whose column (20 at the sides, 24 below) the caller fills.
struct LibrarySheetScrollBody {
    QWidget *box;
    QWidget *inner;
    QVBoxLayout *column;
};
LibrarySheetScrollBody libraryScrollingSheetBody(const QString &objectName, int spacing);

// A short text on a fully rounded pill, one line with an ellipsis; compact is tighter with
// an 11-pixel text.
class LibraryWorkBadge : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWorkBadge(const QString &text, bool compact = false, QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    bool isCompact() const { return _compact; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static int heightFor(bool compact);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont _font(bool compact);

    QString _text;
    bool _compact;
};

// A text in the secondary colour inside an outlined rounded box as wide as it may be.
class LibraryEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit LibraryEmptyState(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

private:
    SharedText *_text;
};

// A titled block: the title in the medium title style above the child.
class LibrarySection : public QWidget {
    Q_OBJECT
public:
    LibrarySection(const QString &title, QWidget *child, QWidget *parent = nullptr);

    SharedText *title() const { return _title; }
    QWidget *child() const { return _child; }

private:
    SharedText *_title;
    QWidget *_child;
};

// A flat text button in the secondary text colour, its label centred on one line with an
// ellipsis. Compact: at least 38 high, answering only inside itself.
class LibraryActionTabButton : public QAbstractButton {
    Q_OBJECT
public:
    LibraryActionTabButton(const QString &label, std::function<void()> onPressed, bool compact = false,
                           QWidget *parent = nullptr);

    bool isCompact() const { return _compact; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _compact;
    bool _hovered = false;
};

} // namespace inkvale
