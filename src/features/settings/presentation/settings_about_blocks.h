#pragma once

#include "shared/presentation/shared_feature_page.h"

#include <QColor>
#include <QString>

#include <functional>

class QLabel;

namespace inkvale {

// The info card of the about pages: a titled panel card in the settings pages' colours, its
// children in a column 12 apart.
class AboutInfoSectionCard : public SharedFeatureSectionCard {
    Q_OBJECT
public:
    AboutInfoSectionCard(const QString &title, const QList<QWidget *> &children, QWidget *parent = nullptr);
};

// An entry of the about pages: a bordered card with a symbol, the title, a muted subtitle
// when it is not blank and a trailing element. Only a tile with an action reacts to taps
// and the keyboard.
class AboutActionTile : public SharedFeatureActionTile {
    Q_OBJECT
public:
    AboutActionTile(const QString &symbol, const QString &title, const QString &subtitle, QWidget *trailing,
                    std::function<void()> action, QWidget *parent = nullptr);

    // The trailing marks: a link leaves the application, a chevron opens another about page.
    static QLabel *openInNewMark();
    static QLabel *chevronMark();
};

// The theme's error colour, for error texts and the rejected claim.
QColor settingsErrorColor();

// "0 B", "1023 B", "1.5 KB", "100 KB", "5.1 MB": one decimal below 100, none from 100 on,
// megabytes the largest unit.
QString _formatFileSize(qint64 bytes);

} // namespace inkvale
