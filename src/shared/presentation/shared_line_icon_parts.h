#pragma once

#include <QColor>
#include <QPainter>
#include <QString>

namespace inkvale {

// The message centre's glyphs in the shared catalogue, drawn on its 24 by 24 grid: "bell",
// "bellActive", "phone", "refresh", "assignment", "group", "storefront", "piggyBank",
// "verifiedBadge" (a scalloped badge, beside the wallet's shield "verified"),
// "currencyExchange", "doneAll", "markRead", "approve" and "reject". False for another name.
bool sharedLineIconNotices(QPainter &painter, const QString &name);
// The canvases' "focusFrame" (recentre: four corners round a dot) and the outline toolbar's
// "agenda", "stream", "postAdd" and "numbered". False for another name.
bool sharedLineIconCanvas(QPainter &painter, const QString &name, const QColor &color);
// The reading sheets' glyphs: "alignLeft", "alignCenter", "alignRight", "alignJustify",
// "densitySmall", "densityMedium", "densityLarge" (rows for line height and paragraph spacing
// alike), "lineHeight", "paragraphSpacing", "speaker", and the font-size steps "minus" and
// "plus" (shorter strokes than "remove" and "add"). False for another name.
bool sharedLineIconReading(QPainter &painter, const QString &name);
// The message centre's glyphs are drawn with a finer pen than the rest.
bool sharedLineIconIsNotice(const QString &name);

} // namespace inkvale
