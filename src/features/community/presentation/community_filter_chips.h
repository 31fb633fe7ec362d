#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace inkvale {

// A sideways strip of pill-shaped filter chips, one selected. The selected chip sits on the
// plain surface with a bolder label in the normal text colour, the others on a muted ground
// with a muted label. Chips are checkable buttons named by their label, so a screen reader
// says which one is selected; tapping one reports its index (the owner rebuilds).
class CommunityFilterChips : public QWidget {
    Q_OBJECT
public:
    // `namePrefix` followed by the index names each chip.
    CommunityFilterChips(const QStringList &labels, int selected, const QString &namePrefix,
                         std::function<void(int index)> onTap, QWidget *parent = nullptr);

    const QList<QToolButton *> &chips() const { return _chips; }

private:
    QList<QToolButton *> _chips;
};

} // namespace inkvale
