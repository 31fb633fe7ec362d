#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace inkvale {

// Recent searches under a heading: one chip per entry, 8 apart in wrapping rows; tapping a
// chip's text searches it again, its close mark removes it. Entries show as typed (plain text).
// The chips are named "<prefix>-chip", their close marks "<prefix>-remove".
class SharedSearchHistoryChips : public QWidget {
    Q_OBJECT
public:
    SharedSearchHistoryChips(const QString &title, const QStringList &entries, const QString &objectNamePrefix,
                             std::function<void(const QString &)> onTap, std::function<void(const QString &)> onRemove,
                             QWidget *parent = nullptr);
};

} // namespace inkvale
