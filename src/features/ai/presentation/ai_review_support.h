#pragma once

#include "shared/data/json_support.h"

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QString>

#include <memory>

class QAbstractButton;
class QPushButton;
class QToolButton;
class QWidget;

namespace inkvale {

class AnalysisHistoryService;
class StoryWorkspaceRepository;
class WholeBookAnalysisRepository;

// The services behind the inbox and the analysis history of one opening: a runs repository,
// an auto adopter over it and the history service over both.
struct AiReviewServices {
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<AnalysisHistoryService> service;

    static AiReviewServices forWorkspace(const StoryWorkspaceRepository &repository);
};

// A message of the tables with its named values.
QString aiReviewText(QLatin1StringView key, const QHash<QString, QString> &named = {});

// The JSON object stored in the text; anything else, or text past the size cap, is an empty
// object, so a damaged or oversized row never costs more than one bounded parse.
Json aiReviewDecodeObject(const QString &text);

// A label that never reads its text as markup: titles, summaries and errors come from the
// AI or the author.
QLabel *aiReviewLabel(const QString &text, QWidget *parent = nullptr, bool wrap = true);
void aiReviewTextColor(QWidget *widget, const QColor &color);
void aiReviewFont(QWidget *widget, double scale, bool bold);
// A plain-text label of at most `lines` lines, the last cut with an ellipsis; the whole text
// stays in its accessible name and tooltip.
class AiReviewElidedLabel : public QLabel {
    Q_OBJECT
public:
    AiReviewElidedLabel(QString text, int lines, QWidget *parent = nullptr);
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _elide();

    QString _full;
    int _lines;
};

// The theme's error, outline, primary and tertiary colours (secondary when there is no tertiary).
QColor aiReviewErrorColor();
QColor aiReviewMutedColor();
QColor aiReviewOutlineColor();
QColor aiReviewPrimaryColor();
QColor aiReviewTertiaryColor();

// A push button in one of the app's styles ("filled", "tonal", "outlined" or "" for a text
// button), named by its text.
QPushButton *aiReviewButton(const QString &text, const QString &objectName, const QString &style,
                            QWidget *parent = nullptr, const QString &icon = {});
// An icon button named by its tooltip.
QToolButton *aiReviewIconButton(const QString &icon, const QString &tooltip, const QString &objectName,
                                QWidget *parent = nullptr);

} // namespace inkvale
