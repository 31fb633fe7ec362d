#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace inkvale {

// A one-line title field with a confirm button. The whole title starts selected; the button
// is enabled only while nothing has been submitted and the text is not blank. Submitting
// hands over the trimmed text once; a new title from the caller re-arms the field only when
// the author had not edited the text.
class EditorRenameField : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultMaxLength = 256;

    EditorRenameField(const QString &title, const QString &hintText, const QString &submitTooltip,
                      std::function<void(const QString &)> onSubmitted, int maxLength = defaultMaxLength,
                      QWidget *parent = nullptr);

    // The caller's title changed.
    void setTitle(const QString &title);
    const QString &title() const { return _title; }
    bool isSubmitted() const { return _submitted; }
    // The button, or the done key: nothing when already submitted or blank.
    void submit();

    QLineEdit *field() const { return _field; }
    QToolButton *submitButton() const { return _button; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _refreshButton();

    QString _title;
    std::function<void(const QString &)> _onSubmitted;
    QLineEdit *_field = nullptr;
    QToolButton *_button = nullptr;
    bool _submitted = false;
};

} // namespace inkvale
