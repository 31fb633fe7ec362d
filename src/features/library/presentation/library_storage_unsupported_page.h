#pragma once

#include <QWidget>

class QLabel;

namespace inkvale {

// Shown by every library route when chapter files cannot be stored on this system. It
// only explains; it offers no action.
class LibraryStorageUnsupportedPage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryStorageUnsupportedPage(QWidget *parent = nullptr);

private:
    void _retranslate();

    QLabel *_title = nullptr;
    QLabel *_headline = nullptr;
    QLabel *_body = nullptr;
    QLabel *_hint = nullptr;
};

} // namespace inkvale
