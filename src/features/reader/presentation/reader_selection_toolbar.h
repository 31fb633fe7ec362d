#pragma once

#include "features/reader/domain/reader_records.h"

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace inkvale {

// The reader's own menu for a selected passage: copy, comments (when offered) and, in books
// the author is writing, note, foreshadow, idea and highlight. A raised card just above the
// selection inside the page; its row scrolls sideways when the page is narrower.
class ReaderSelectionToolbar : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> copy;
        std::function<void()> highlight;
        std::function<void(ReaderAnnotationType)> annotate;
        // Given only where a comment panel can be opened.
        std::function<void()> openComments;
        bool annotationsEnabled = false;
    };

    // `host` is the widget the toolbar sits on (the page); `anchor` the selection's start
    // in host coordinates, at the top of its line.
    ReaderSelectionToolbar(QWidget *host, QPoint anchor, Actions actions);

    // Where a toolbar of `size` goes for an anchor on a page of `page` (host coordinates):
    // above the anchor but never above `topInset`; aligned left when the anchor is in the
    // page's left third, right in its right third, centred otherwise; inside the page.
    static QPoint placement(QSize size, QPoint anchor, QRect page, int topInset);

    // The annotation labels, from the catalogue in the interface language.
    static QString noteLabel();
    static QString foreshadowLabel();
    static QString ideaLabel();
    static QString highlightLabel();

    QToolButton *button(const QString &objectName) const;

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QToolButton *_addButton(const QString &objectName, const QString &icon, const QString &label,
                            std::function<void()> action, bool hidesFirst);

    QHBoxLayout *_row = nullptr;
    QScrollArea *_scroll = nullptr;
};

} // namespace inkvale
