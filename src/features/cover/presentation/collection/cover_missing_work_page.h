#pragma once

#include <QWidget>

#include <functional>

namespace inkvale {

// What a cover route shows when it names no work, or one that is not there: its title in the
// app bar and "Work not found" in the middle. Nothing is read or written.
class CoverMissingWorkPage : public QWidget {
    Q_OBJECT
public:
    explicit CoverMissingWorkPage(std::function<QString()> title, QWidget *parent = nullptr);
};

} // namespace inkvale
