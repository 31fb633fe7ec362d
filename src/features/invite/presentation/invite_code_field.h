#pragma once

#include <QString>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace inkvale {

// The single-line field for an invite code: label above, hint inside, error below, and a
// scan button at the end when a scan callback is given.
class InviteCodeField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> labelText;
        std::optional<QString> hintText;
        std::optional<QString> errorText;
        bool autofocus = false;
        bool enabled = true;
        std::function<void()> onScan;
        std::function<void(const QString &)> onChanged;
        std::function<void(const QString &)> onSubmitted;
    };

    // `lineEdit` is the caller's text holder; the field takes it over as its child.
    InviteCodeField(QLineEdit *lineEdit, Options options, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    // Nothing when there is no scan callback.
    QToolButton *scanButton() const { return _scan; }
    void setErrorText(const std::optional<QString> &text);
    void setFieldEnabled(bool enabled);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _retranslate();
    void _applyTheme();

    // The caller's text holder may move on to a newer field: this one then leaves it alone.
    QPointer<QLineEdit> _edit;
    bool _holdsEdit() const { return _edit && _edit->parent() == this; }
    Options _options;
    QLabel *_label = nullptr;
    QLabel *_error = nullptr;
    QToolButton *_scan = nullptr;
    bool _focusedOnce = false;
};

} // namespace inkvale
