#pragma once

#include "app/desktop/desktop_chapter_tree_model.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace inkvale {

// One visible row of the chapter tree: expander, kind icon, title, subtitle and, on chapter
// rows, a "more" button while the pointer is over it; a right click opens the same menu.
class DesktopTreeRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int indentPerLevel = 13;
    static constexpr int rowHeight = 33;
    static constexpr int bookRowHeight = 37;
    static constexpr int subtitleWidth = 86;
    static constexpr int menuSlotWidth = 31;

    struct Inputs {
        DesktopVisibleTreeRow row;
        bool isActive = false;
        bool canRename = false;
        bool isExpanded = false;
        // The interface language the row was built in: a switch rebuilds the row.
        bool isEnglish = false;
        std::function<void()> onTap; // none: the row is inert
        std::function<void(QString)> onMenuAction;
    };

    explicit DesktopTreeRow(Inputs inputs, QWidget *parent = nullptr);

    static int heightFor(const DesktopTreeNode &node) {
        return node.kind == QLatin1String("book") ? bookRowHeight : rowHeight;
    }

    const Inputs &inputs() const { return _inputs; }
    // The keyboard's row while the list has the focus: outlined.
    bool isKeyboardCurrent() const { return _keyboardCurrent; }
    void setKeyboardCurrent(bool current);
    bool isHovered() const { return _hovered; }
    // The hover button; none on structure rows.
    QToolButton *menuButton() const { return _menuButton; }
    // The title and subtitle as painted, elided to the room they have.
    QString shownTitle() const;
    QString shownSubtitle() const;
    // The left edge of the expander slot.
    int indent() const { return _inputs.row.depth * indentPerLevel; }
    // The items both menus list: "rename" while renaming is offered, then "copy".
    static QList<std::pair<QString, QString>> menuItems(bool canRename);
    // The right-click menu of a chapter row, at a point of the row; none on other rows.
    QMenu *_showContextMenu(const QPoint &position);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect titleRect() const;
    QMenu *_buildMenu();
    void _setHovered(bool hovered);

    Inputs _inputs;
    bool _hovered = false;
    bool _keyboardCurrent = false;
    QFont _titleFont;
    QFont _subtitleFont;
    QToolButton *_menuButton = nullptr;
};

struct DesktopChapterTitleDialogInputs {
    QString title;
    QString label;
    QString confirmLabel;
    QString cancelLabel;
    QString initialText;
    std::optional<QString> hintText;
    std::optional<int> maxLength;
};

// The content of the chapter title dialog: one field and two buttons. A blank confirm keeps
// it open; otherwise it ends with the trimmed title.
class DesktopChapterTitleSheet : public QWidget {
    Q_OBJECT
public:
    DesktopChapterTitleSheet(DesktopChapterTitleDialogInputs inputs, std::function<void(std::optional<QString>)> done,
                             QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    void _submit();
    void _cancel();

private:
    std::function<void(std::optional<QString>)> _done;
    QLineEdit *_field = nullptr;
    QLabel *_counter = nullptr;
};

// Shows the dialog over the context's window: the entered title, or none when cancelled.
QCoro::Task<std::optional<QString>> desktopChapterTitleDialog(QWidget *context, DesktopChapterTitleDialogInputs inputs);

} // namespace inkvale
