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
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver) return false;
        if (receiver == button) {
            // The key starts at the button: noted, so that only this key, passed on, presses it.
            _origin = button;
            _timestamp = key->timestamp();
            return false;
        }
        // Only once that button has passed the key on to its parents (it did not want it); a key
        // that started elsewhere (a field whose Return moved the keyboard to a button) is not its.
        if (_origin != button || _timestamp != key->timestamp() || !receiver->isAncestorOf(button)) return false;
        _origin = nullptr;
        if (!button->isVisible() || !button->isEnabled()) return false;
        button->click();
        return true;
    }

private:
    QPointer<QAbstractButton> _origin;
    quint64 _timestamp = 0;
};

} // namespace

void installReturnPressesButtons() {
    static QPointer<ReturnPressesButtons> installed;
    if (installed || !qApp) return;
    installed = new ReturnPressesButtons(qApp);
    qApp->installEventFilter(installed);
}

} // namespace inkvale
