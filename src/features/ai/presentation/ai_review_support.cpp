/*
 * Supplies the AI review screens with their shared parts: the analysis services, size-limited JSON
 * decoding, and labels and buttons in the theme's colours. The services are built together from
 * one story repository, so they work on the same database and clock. The colour helpers read the
 * scheme at the time of the call, and the buttons hand over a function instead of a fixed colour
 * for their icons.
 */
#include "features/ai/presentation/ai_review_support.h"

#include "app/theme_service.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace inkvale {

namespace {

// Far above any suggestion payload, metrics row or run item the application writes.
constexpr qsizetype aiReviewMaxJsonChars = 1 << 20;

// Falls back to a default-constructed scheme when there is no theme service, so the colour helpers
// can be called without one.
AppColorScheme aiReviewScheme() {
    return ThemeService::instance() ? ThemeService::instance()->theme().scheme : AppColorScheme();
}

} // namespace

// Requires a repository that holds a story repository, as the pointer is dereferenced at once. The
// adopter and the history service are given the same run repository that the result carries, so
// `runs` may be moved only after both have been made.
AiReviewServices AiReviewServices::forWorkspace(const StoryWorkspaceRepository &repository) {
    const std::shared_ptr<StoryRepository> &story = repository.sharedStoryRepository();
    auto runs = std::make_shared<WholeBookAnalysisRepository>(story->sharedDatabase(), story->clock());
    auto adopter = std::make_shared<BookAnalysisAutoAdopter>(story, runs);
    auto service = std::make_shared<AnalysisHistoryService>(runs, adopter, story);
    return AiReviewServices{std::move(runs), std::move(service)};
}

QString aiReviewText(QLatin1StringView key, const QHash<QString, QString> &named) {
    return appText(QString(key), named);
}

Json aiReviewDecodeObject(const QString &text) {
    // Text longer than 1,048,576 UTF-16 units is not parsed and reads as an object without fields;
    // text of exactly that length is still decoded.
    if (text.size() > aiReviewMaxJsonChars) return Json::object();
    return WholeBookAnalysisRepository::decodeJson(text);
}

QLabel *aiReviewLabel(const QString &text, QWidget *parent, bool wrap) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

void aiReviewTextColor(QWidget *widget, const QColor &color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    // Labels draw with WindowText, while input fields and item views draw with Text, so setting
    // both lets one helper serve either kind.
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void aiReviewFont(QWidget *widget, double scale, bool bold) {
    QFont font = widget->font();
    // A QFont has its size in points or in pixels and returns -1 for the other, so only one of
    // these two lines applies. With a scale of 1.2, 10 pt becomes 12 pt and 13 px becomes 16 px
    // after rounding.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    if (font.pixelSize() > 0) font.setPixelSize(qRound(font.pixelSize() * scale));
    font.setBold(bold);
    widget->setFont(font);
}

AiReviewElidedLabel::AiReviewElidedLabel(QString text, int lines, QWidget *parent)
    : QLabel(parent), _full(std::move(text)), _lines(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // The accessible name and tooltip keep the full text, because the visible text may be cut.
    setAccessibleName(_full);
    setToolTip(_full);
    setMinimumWidth(80);
    // Ignoring the width hint stops a long text from widening its layout; the label takes the
    // width it is given, down to the minimum of 80.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(_full);
}

void AiReviewElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    _elide();
}

// Cuts from `_full` and not from the shown text, so widening the label brings words back.
void AiReviewElidedLabel::_elide() {
    const QFontMetrics metrics(font());
    // Wrapping loses part of each line to word breaks: leave a little room per line.
    const int budget = std::max(1, (width() - 8) * _lines - metrics.averageCharWidth() * 2 * (_lines - 1));
    const QString shown = metrics.elidedText(_full, Qt::ElideRight, budget);
    // Setting the text asks for a new layout, so an unchanged result is not set again during a
    // resize.
    if (shown != text()) setText(shown);
    setMaximumHeight(metrics.lineSpacing() * _lines + 4);
}

QColor aiReviewErrorColor() { return aiReviewScheme().error; }
QColor aiReviewMutedColor() { return aiReviewScheme().onSurfaceVariant; }
QColor aiReviewOutlineColor() { return aiReviewScheme().outline; }
QColor aiReviewPrimaryColor() { return aiReviewScheme().primary; }
QColor aiReviewTertiaryColor() {
    const AppColorScheme scheme = aiReviewScheme();
    // A scheme may leave the tertiary colour unset; the secondary colour then stands in.
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

QPushButton *aiReviewButton(const QString &text, const QString &objectName, const QString &style, QWidget *parent,
                            const QString &icon) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    // An empty style means a flat button without the themed property.
    if (!style.isEmpty()) {
        button->setProperty("appButton", style);
    } else {
        button->setFlat(true);
    }
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        // Worked out here and captured by value, as the colour function may run after `style` is
        // gone. A filled button needs the colour that contrasts with its primary background.
        const bool filled = style == QLatin1String("filled");
        sharedBindLineIcon(button, icon, [filled] {
            const AppColorScheme scheme = aiReviewScheme();
            return filled ? scheme.onPrimary : scheme.primary;
        }, 18);
    }
    return button;
}

QToolButton *aiReviewIconButton(const QString &icon, const QString &tooltip, const QString &objectName,
                                QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(button, icon, [] { return aiReviewScheme().onSurface; }, 22);
    return button;
}

} // namespace inkvale
