#include "app/shell/app_return_presses_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

namespace inkvale {
namespace {

class ReturnPressesButtons final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // Check boxes and radio buttons are chosen with Space; Return belongs to their dialog.
        if (!button || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) return false;
        // Only once the button has passed the key on to its parents: it did not want it.
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver || receiver == button || !receiver->isAncestorOf(button)) return false;
        if (!button->isVisible() || !button->isEnabled()) return false;
        // Guarded: a press may close the page the button is on.
        const QPointer<QAbstractButton> pressed(button);
        pressed->click();
        return true;
    }
};

} // namespace

void installReturnPressesButtons() {
    static QPointer<ReturnPressesButtons> installed;
    if (installed || !qApp) return;
    installed = new ReturnPressesButtons(qApp);
    qApp->installEventFilter(installed);
}

} // namespace inkvale
