#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace inkvale {

// Shown by every library route when chapter files cannot be stored on this system. It
// only explains; it offers no action.
class LibraryStorageUnsupportedPage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryStorageUnsupportedPage(QWidget *parent = nullptr);

    // Shown only when there is a page to go back to.
    QToolButton *backButton() const { return _back; }
    QLabel *glyph() const { return _glyph; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _retranslate();

    QToolButton *_back = nullptr;
    QLabel *_glyph = nullptr;

    QLabel *_title = nullptr;
    QLabel *_headline = nullptr;
    QLabel *_body = nullptr;
    QLabel *_hint = nullptr;
};

} // namespace inkvale
