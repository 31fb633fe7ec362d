/*
 * Draws a graph health report as a scrolling page of Qt widgets and can open that page in a sheet.
 * GraphHealthReportContent builds everything once in its constructor: a header, a score panel,
 * then cards that hold finding tiles. Severity drives the look, since one enum value picks the
 * word, the colour and the icon shape through shared helpers. Colours are read from the theme
 * service while the widgets are built and stored in palettes, pixmaps and style sheets, so nothing
 * here recolours an open page when the theme changes. Data flows one way, from the report to the
 * labels, and the report is never altered.
 */
#include "features/ai/presentation/graph_health_report_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Without a theme service, callers get a default-constructed scheme instead of a null access, so
// the widgets can still be built.
AppColorScheme healthScheme() {
    return ThemeService::instance() ? ThemeService::instance()->theme().scheme : AppColorScheme();
}

// Works on a copy and replaces any alpha the colour already had, rather than multiplying it.
QColor healthTint(const QColor &color, double alpha) {
    QColor tinted = color;
    tinted.setAlphaF(alpha);
    return tinted;
}

// A plain-text label: every text here may come from the author's data.
QLabel *healthLabel(const QString &text, QWidget *parent, bool wrap = true) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

// Changes one palette role and keeps the rest. WindowText is the role a QLabel draws its text with
// by default.
void healthTextColor(QWidget *widget, const QColor &color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The scale applies to the widget's current font, so a second call compounds: 10 pt at 1.4 gives
// 14 pt, and again 19.6 pt.
void healthFont(QWidget *widget, double scale, bool bold) {
    QFont font = widget->font();
    // A font sized in pixels reports a point size of -1; it keeps its size then, and only the
    // weight is set.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    widget->setFont(font);
}

// An error mark (circle, "!"), a warning triangle ("!") or an information mark (circle, "i").
QPixmap healthSeverityIcon(GraphHealthSeverity severity, const QColor &color, int size) {
    // The pixmap holds twice the pixels in each direction but reports a ratio of 2, so drawing
    // below uses logical units. A size of 18 gives 36 by 36 pixels that still take up 18 by 18 on
    // the page.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the shape is painted; the
    // corners outside the shape stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One unit of margin on each side keeps the smoothed edges from being cut off: size 18 leaves
    // a 16 by 16 box.
    const QRectF box(1, 1, size - 2, size - 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (severity == GraphHealthSeverity::warning) {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        painter.drawPath(triangle);
    } else {
        painter.drawEllipse(box);
    }
    QFont font = painter.font();
    font.setBold(true);
    // The mark takes two thirds of the icon, but at least 8 pixels: 18 gives 12, 24 gives 16, and
    // 9 would give 6 and is raised to 8.
    font.setPixelSize(qMax(8, size * 2 / 3));
    painter.setFont(font);
    painter.setPen(AppThemeContrast::preferredOnColor(color));
    // A triangle is wide at the bottom, so its mark sits lower. At size 18 the top of the text box
    // drops by 3.6, which moves the centre down by 1.8.
    const QRectF textBox = severity == GraphHealthSeverity::warning ? box.adjusted(0, size * 0.2, 0, 0) : box;
    painter.drawText(textBox, Qt::AlignCenter,
                     severity == GraphHealthSeverity::info ? QStringLiteral("i") : QStringLiteral("!"));
    return pixmap;
}

QLabel *healthIconLabel(GraphHealthSeverity severity, int size, QWidget *parent) {
    auto *icon = new QLabel(parent);
    icon->setPixmap(healthSeverityIcon(severity, _severityColor(severity), size));
    // The fixed size is in logical units and matches the pixmap's logical size, so the icon is
    // neither cropped nor padded.
    icon->setFixedSize(size, size);
    return icon;
}

} // namespace

// ---------------------------------------------------------------- texts and colours

GraphHealthSheetStrings GraphHealthSheetStrings::of(const QWidget *) { return {}; }

QString GraphHealthSheetStrings::title() const { return appText(MessageKeys::aiGraphHealthTitle); }

// The info case leaves the switch and shares the final return, which also covers a value outside
// the enum. With no default label, a compiler can warn when a new severity isn't handled.
QString GraphHealthSheetStrings::severityWord(GraphHealthSeverity severity) const {
    switch (severity) {
    case GraphHealthSeverity::critical: return appText(MessageKeys::aiGraphHealthSeverityCritical);
    case GraphHealthSeverity::warning: return appText(MessageKeys::aiGraphHealthSeverityWarning);
    case GraphHealthSeverity::info: break;
    }
    return appText(MessageKeys::aiGraphHealthSeverityInfo);
}

// The score goes into the text as given, with no clamping to 0 to 100. The severity is passed
// separately and isn't derived from the score here, so callers must hand over a matching pair.
QString GraphHealthSheetStrings::overallSummary(qint64 score, GraphHealthSeverity severity) const {
    return appText(MessageKeys::aiGraphHealthOverallSummary, {{QStringLiteral("score"), QString::number(score)},
                                                              {QStringLiteral("severity"), severityWord(severity)}});
}

QString GraphHealthSheetStrings::sectionBadge(qint64 score, GraphHealthSeverity severity) const {
    return appText(MessageKeys::aiGraphHealthSectionBadge, {{QStringLiteral("score"), QString::number(score)},
                                                            {QStringLiteral("severity"), severityWord(severity)}});
}

QString GraphHealthSheetStrings::readOnlyNote() const { return appText(MessageKeys::aiGraphHealthReadOnlyNote); }

QString GraphHealthSheetStrings::noIssues() const { return appText(MessageKeys::aiGraphHealthNoIssues); }

QString GraphHealthSheetStrings::suggestion(const QString &text) const {
    return appText(MessageKeys::aiGraphHealthSuggestion, {{QStringLiteral("text"), text}});
}

// The tertiary colour may be unset in a scheme, and an invalid QColor would spoil the tints and
// icons built from it, hence the check. Like severityWord(), it treats anything but critical and
// warning as info.
QColor _severityColor(GraphHealthSeverity severity) {
    const AppColorScheme scheme = healthScheme();
    switch (severity) {
    case GraphHealthSeverity::critical: return scheme.error;
    case GraphHealthSeverity::warning: return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    case GraphHealthSeverity::info: break;
    }
    return scheme.primary;
}

// ---------------------------------------------------------------- badge, tile, card

GraphHealthBadge::GraphHealthBadge(const QString &text, const QColor &color, QWidget *parent)
    : QLabel(text, parent), _color(color) {
    setTextFormat(Qt::PlainText);
    // The margins leave room between the text and the pill's edge, and they count towards the
    // label's size hint, so the pill grows with them.
    setContentsMargins(10, 4, 10, 4);
    healthTextColor(this, color);
    healthFont(this, 0.9, true);
    setAccessibleName(text);
}

void GraphHealthBadge::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(healthTint(_color, 0.14));
        // A radius of half the height gives fully round ends: a badge 24 high gets a radius of 12.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    QLabel::paintEvent(event);
}

// Lays out one finding as icon and title in a row, with detail and suggestion below. The wording
// comes from the finding's shown... methods, and the severity colour tints the background.
GraphHealthFindingTile::GraphHealthFindingTile(const GraphHealthFinding &finding,
                                               const GraphHealthSheetStrings &strings, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("graph-health-finding"));
    const QColor color = _severityColor(finding.severity);
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector limits the rule to this object name, so the labels inside don't pick up the
    // background and rounding. The colour is written with its alpha, because the plain name() form
    // would drop it and give a solid fill.
    setStyleSheet(QStringLiteral("#graph-health-finding { background: %1; border-radius: 12px; }")
                      .arg(healthTint(color, 0.08).name(QColor::HexArgb)));
    // The icon carries the severity by shape and colour alone, so the word is put into the
    // accessible name.
    setAccessibleName(strings.severityWord(finding.severity) + QStringLiteral(" · ") + finding.shownTitle());
    setAccessibleDescription(finding.shownDetail());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(healthIconLabel(finding.severity, 18, this), 0, Qt::AlignTop);
    QLabel *title = healthLabel(finding.shownTitle(), this);
    title->setObjectName(QStringLiteral("graph-health-finding-title"));
    healthFont(title, 1.0, true);
    top->addWidget(title, 1);
    column->addLayout(top);
    column->addWidget(healthLabel(finding.shownDetail(), this));
    QLabel *suggestion = healthLabel(strings.suggestion(finding.shownSuggestion()), this);
    suggestion->setObjectName(QStringLiteral("graph-health-finding-suggestion"));
    healthTextColor(suggestion, healthScheme().onSurfaceVariant);
    column->addWidget(suggestion);
}

// Shows one section's title, summary and badge, followed by its findings. The severity is fetched
// once and used for both the badge text and the badge colour, so the two can't disagree.
GraphHealthSectionCard::GraphHealthSectionCard(const GraphHealthSectionReport &section,
                                               const GraphHealthSheetStrings &strings, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("graph-health-section"));
    const AppColorScheme scheme = healthScheme();
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#graph-health-section { border: 1px solid %1; border-radius: 16px; }")
                      .arg(scheme.outlineVariant.name()));
    const GraphHealthSeverity severity = section.severity();
    const QString badgeText = strings.sectionBadge(section.score, severity);
    setAccessibleName(section.shownTitle() + QStringLiteral(" · ") + badgeText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    QLabel *title = healthLabel(section.shownTitle(), this);
    healthFont(title, 1.05, true);
    heading->addWidget(title);
    QLabel *summary = healthLabel(section.shownSummary(), this);
    healthTextColor(summary, scheme.onSurfaceVariant);
    heading->addWidget(summary);
    // The stretch gives the heading the spare width, so long titles wrap there while the badge
    // keeps to the right at the top.
    top->addLayout(heading, 1);
    _badge = new GraphHealthBadge(badgeText, _severityColor(severity), this);
    _badge->setObjectName(QStringLiteral("graph-health-section-badge"));
    top->addWidget(_badge, 0, Qt::AlignTop);
    column->addLayout(top);
    // The no-issues text depends on the list of findings alone, not on the score or severity, so
    // it can appear beside a badge with any rating.
    if (section.findings.isEmpty()) {
        QLabel *none = healthLabel(strings.noIssues(), this);
        none->setObjectName(QStringLiteral("graph-health-no-issues"));
        healthTextColor(none, scheme.onSurfaceVariant);
        column->addWidget(none);
        return;
    }
    // Tiles appear in the order of the report; nothing is sorted by severity here.
    for (const GraphHealthFinding &finding : section.findings) column->addWidget(new GraphHealthFindingTile(finding, strings, this));
}

// ---------------------------------------------------------------- content and sheet

GraphHealthReportContent::GraphHealthReportContent(GraphHealthReport report, QWidget *parent)
    : QScrollArea(parent), _report(std::move(report)) {
    setObjectName(QStringLiteral("graph-health-report"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, and long texts wrap instead of scrolling sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const GraphHealthSheetStrings strings = GraphHealthSheetStrings::of(this);
    const AppColorScheme scheme = healthScheme();
    const GraphHealthSeverity severity = _report.severity();
    const QColor color = _severityColor(severity);

    // Created without a parent; setWidget() at the end hands it to the scroll area, which then
    // owns it and the widgets below it.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("graph-health-report-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *mark = new QLabel(body);
    // The label is larger than its 24-unit icon, which leaves a tinted margin of 10 on each side.
    mark->setFixedSize(44, 44);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(healthSeverityIcon(severity, color, 24));
    mark->setAttribute(Qt::WA_StyledBackground, true);
    // This rule has no selector, so it would also reach child widgets; the label has none.
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(healthTint(color, 0.14).name(QColor::HexArgb)));
    header->addWidget(mark, 0, Qt::AlignTop);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    QLabel *title = healthLabel(strings.title(), body);
    healthFont(title, 1.4, true);
    heading->addWidget(title);
    _summary = healthLabel(strings.overallSummary(_report.score, severity), body);
    _summary->setObjectName(QStringLiteral("graph-health-overall-summary"));
    healthTextColor(_summary, scheme.onSurfaceVariant);
    heading->addWidget(_summary);
    header->addLayout(heading, 1);
    column->addLayout(header);

    auto *panel = new QFrame(body);
    panel->setObjectName(QStringLiteral("graph-health-score-panel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#graph-health-score-panel { background: %1; border-radius: 16px; }")
                             .arg(scheme.surfaceContainerLow.name(QColor::HexArgb)));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 14, 16, 14);
    auto *scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(6);
    // Wrapping is turned off for the number and for the "/ 100" beside it, so neither breaks
    // across lines.
    _score = healthLabel(QString::number(_report.score), panel, false);
    _score->setObjectName(QStringLiteral("graph-health-score"));
    healthFont(_score, 2.4, true);
    healthTextColor(_score, color);
    scoreRow->addWidget(_score, 0, Qt::AlignBottom);
    QLabel *outOf = healthLabel(QStringLiteral("/ 100"), panel, false);
    healthTextColor(outOf, scheme.onSurfaceVariant);
    scoreRow->addWidget(outOf, 0, Qt::AlignBottom);
    scoreRow->addStretch(1);
    panelColumn->addLayout(scoreRow);
    QLabel *note = healthLabel(strings.readOnlyNote(), panel);
    note->setObjectName(QStringLiteral("graph-health-read-only-note"));
    healthTextColor(note, scheme.onSurfaceVariant);
    panelColumn->addWidget(note);
    // Gives the panel the same sentence as the summary in the header, so its number isn't
    // announced without its meaning.
    panel->setAccessibleName(strings.overallSummary(_report.score, severity));
    column->addWidget(panel);

    for (const GraphHealthSectionReport &section : _report.sections) {
        auto *card = new GraphHealthSectionCard(section, strings, body);
        // The list keeps the order of the report's sections, so index i in sectionCards() matches
        // index i in the report. The pointers don't own the cards; the body does.
        _cards << card;
        column->addWidget(card);
    }
    // The stretch takes up spare height, so a short report stays at the top instead of spreading
    // its cards apart.
    column->addStretch(1);
    setWidget(body);
}

// The report is taken by value because a coroutine can outlive the caller's statement; a reference
// could dangle once it suspends.
QCoro::Task<> showGraphHealthReportSheet(QWidget *context, GraphHealthReport report) {
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    // The content draws its own title, so the sheet's header is turned off and its title left
    // empty.
    config.showHeader = false;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 0;
    // Holds its own copy of the report and copies it again into the widget, so the builder doesn't
    // depend on this coroutine's parameter. The frame isn't needed, as the page has no button that
    // closes the sheet.
    AppSheet::Builder builder = [report](AppSheetFrame &) -> QWidget * { return new GraphHealthReportContent(report); };
    co_await AppSheet::show(context, config, std::move(builder));
}

} // namespace inkvale
