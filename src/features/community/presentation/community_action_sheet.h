#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// One row of a community action sheet: icon, label, an optional second line; a destructive
// row is drawn in the theme's error colour.
struct CommunitySheetAction {
    int id = 0;
    QString icon;
    QString label;
    std::optional<QString> subtitle;
    bool destructive = false;
    // The row's object name.
    QString key;
};

// A row of such a sheet: a button named by its label.
class CommunitySheetActionRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit CommunitySheetActionRow(CommunitySheetAction action, QWidget *parent = nullptr);

    const CommunitySheetAction &action() const { return _action; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommunitySheetAction _action;
};

struct CommunityActionSheetConfig {
    QString title;
    int maxWidth = 640;
    bool showHeader = true;
    // A heading above the rows (the sheets without a header of their own).
    std::optional<QString> heading;
    QString contentKey;
};

// Shows the rows in a sheet; the chosen row's id, or nothing when dismissed.
QCoro::Task<std::optional<int>> showCommunityActionSheet(QWidget *context, CommunityActionSheetConfig config,
                                                         QList<CommunitySheetAction> actions);

} // namespace inkvale
