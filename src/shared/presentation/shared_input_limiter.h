#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace inkvale {

// Caps what can be typed or pasted into a line or plain-text field at a number of
// user-perceived characters (an emoji family counts once, as a reader counts it), where Qt's
// own limit counts UTF-16 units. Text beyond the cap is not taken: of an insertion only what
// fits goes in, and the text around it stays. An input method's uncommitted text is left
// alone; the cap applies once it is committed. With a counter label, it reads "n/max".
class SharedInputLimiter : public QObject {
    Q_OBJECT
public:
    SharedInputLimiter(QLineEdit *edit, qsizetype maxCharacters, QLabel *counter = nullptr);
    SharedInputLimiter(QPlainTextEdit *edit, qsizetype maxCharacters, QLabel *counter = nullptr);

    qsizetype maxCharacters() const { return _max; }
    // User-perceived characters in the field now.
    qsizetype count() const;

    // What an edit from `before` to `after` leaves within the cap, and where the caret goes.
    struct Limited {
        QString text;
        qsizetype caret = 0;
        bool changed = false;
    };
    static Limited limit(const QString &before, const QString &after, qsizetype maxCharacters);

private:
    QString _text() const;
    void _onChanged();
    void _showCount();

    QPointer<QLineEdit> _line;
    QPointer<QPlainTextEdit> _plain;
    QPointer<QLabel> _counter;
    qsizetype _max;
    QString _accepted;
    bool _applying = false;
};

} // namespace inkvale
