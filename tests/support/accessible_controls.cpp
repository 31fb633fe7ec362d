#include "accessible_controls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace inkvale::test {

QStringList unreachableControls(QWidget *scope) {
    QStringList faults;
    if (!scope) return {QStringLiteral("no scope to look in")};
    QWidget *top = scope->window();
    for (QWidget *widget : scope->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(top)) continue;
        const QString who = widget->objectName() + QLatin1Char('/') + QString::fromLatin1(widget->metaObject()->className());
        // A tab bar is read tab by tab: each tab needs its words.
        if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i).trimmed().isEmpty() && tabs->accessibleTabName(i).trimmed().isEmpty()) {
                    faults << who + QStringLiteral(": tab %1 has no name").arg(i);
                }
            }
            continue;
        }
        // A label that takes the keyboard does so to select its text or follow its links: it is
        // read by its text, never pressed.
        const bool standard = qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget) ||
                              qobject_cast<QLineEdit *>(widget) ||
                              qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget) ||
                              qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSlider *>(widget);
        // Scroll areas, tab widgets and a combo box's own line edit take focus only to pass it on.
        if (!standard && (qobject_cast<QAbstractScrollArea *>(widget) || qobject_cast<QTabWidget *>(widget))) continue;
        if (qobject_cast<QLineEdit *>(widget) && qobject_cast<QComboBox *>(widget->parentWidget())) continue;
        if (widget->contextMenuPolicy() == Qt::CustomContextMenu && widget->focusPolicy() == Qt::NoFocus) {
            faults << who + QStringLiteral(": context menu without keyboard focus");
        }
        const bool takesKeyboard = (widget->focusPolicy() & Qt::TabFocus) != 0;
        const bool pointsToClick =
            widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor;
        const bool button = qobject_cast<QAbstractButton *>(widget) != nullptr;
        if (!button && !takesKeyboard && !pointsToClick) continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible) {
            faults << who + QStringLiteral(": no accessible interface");
            continue;
        }
        if (accessible->text(QAccessible::Name).trimmed().isEmpty()) faults << who + QStringLiteral(": no name");
        if (standard) continue;
        QAccessibleActionInterface *actions = accessible->actionInterface();
        // Pressed like a button, or turned like a page.
        const QStringList names = actions ? actions->actionNames() : QStringList();
        if (!names.contains(QAccessibleActionInterface::pressAction()) &&
            !names.contains(QAccessibleActionInterface::nextPageAction())) {
            faults << who + QStringLiteral(": no press action");
        }
    }
    return faults;
}

} // namespace inkvale::test
