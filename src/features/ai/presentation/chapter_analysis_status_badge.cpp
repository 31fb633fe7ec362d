/*
 * Turns the analysis state of a chapter into the texts, colours and icon of a pill badge and into
 * a line of advice. The badge takes its texts once, in its constructor, while _applyTheme runs
 * there and again on each theme change. It asks _styleFor for a fresh style and keeps it in
 * _style, which the icon, the label and paintEvent share. The hint takes its text once from the
 * state and collapses when that text is empty.
 */
#include "features/ai/presentation/chapter_analysis_status_badge.h"

#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_tinted_svg.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace inkvale {

namespace {

// A default-built QColor is invalid, and that is how an unset role is told apart. With secondary
// set and secondaryContainer left unset, the result is secondary. A role set to a transparent
// colour is still valid and is kept.
QColor orBase(const QColor &role, const QColor &base) { return role.isValid() ? role : base; }

QString statusIconAsset(const QString &name) {
    return QStringLiteral("assets/icon/chapter_analysis/%1.svg").arg(name);
}

} // namespace

// The struct has no fields and the widget is not read: each text is looked up by appText at the
// moment it is asked for.
ChapterAnalysisStatusStrings ChapterAnalysisStatusStrings::of(const QWidget *) { return {}; }

QString ChapterAnalysisStatusStrings::label(ChapterAnalysisState state) const {
    switch (state) {
    case ChapterAnalysisState::unanalyzed: return appText(MessageKeys::aiChapterStatusUnanalyzed);
    case ChapterAnalysisState::analyzed: return appText(MessageKeys::aiChapterStatusAnalyzed);
    case ChapterAnalysisState::stale: return appText(MessageKeys::aiChapterStatusStale);
    case ChapterAnalysisState::insufficient: return appText(MessageKeys::aiChapterStatusInsufficient);
    case ChapterAnalysisState::analyzing: return appText(MessageKeys::aiChapterStatusAnalyzing);
    }
    // The switch has no default, so a compiler can warn when a new state lacks a case. This return
    // serves only a value outside the enumerators.
    return {};
}

QString ChapterAnalysisStatusStrings::detail(const ChapterAnalysisStatusSnapshot &snapshot) const {
    switch (snapshot.state) {
    case ChapterAnalysisState::unanalyzed: return appText(MessageKeys::aiChapterStatusUnanalyzedDetail);
    case ChapterAnalysisState::analyzed: return appText(MessageKeys::aiChapterStatusAnalyzedDetail);
    case ChapterAnalysisState::stale: return appText(MessageKeys::aiChapterStatusStaleDetail);
    case ChapterAnalysisState::insufficient:
        // Only a count of exactly 1 takes the singular text: 0 and 2 both take the general one,
        // with the number filled in for "count".
        return appText(snapshot.wordCount == 1 ? MessageKeys::aiChapterStatusInsufficientDetailOne
                                               : MessageKeys::aiChapterStatusInsufficientDetail,
                       {{QStringLiteral("count"), QString::number(snapshot.wordCount)}});
    case ChapterAnalysisState::analyzing: return appText(MessageKeys::aiChapterStatusAnalyzingDetail);
    }
    return {};
}

QString ChapterAnalysisStatusStrings::hint(ChapterAnalysisState state) const {
    switch (state) {
    case ChapterAnalysisState::unanalyzed: return appText(MessageKeys::aiChapterStatusUnanalyzedHint);
    case ChapterAnalysisState::analyzed: return {};
    case ChapterAnalysisState::stale: return appText(MessageKeys::aiChapterStatusStaleHint);
    case ChapterAnalysisState::insufficient: return appText(MessageKeys::aiChapterStatusInsufficientHint);
    case ChapterAnalysisState::analyzing: return appText(MessageKeys::aiChapterStatusAnalyzingHint);
    }
    return {};
}

// The scheme comes in as an argument and no member is read, so a style can be worked out for any
// scheme without a badge.
AnalysisBadgeStyle ChapterAnalysisStatusBadge::_styleFor(ChapterAnalysisState state, const AppColorScheme &scheme) {
    switch (state) {
    case ChapterAnalysisState::unanalyzed:
        return {orBase(scheme.surfaceContainerHighest, scheme.surface), scheme.outlineVariant, scheme.onSurfaceVariant,
                statusIconAsset(QStringLiteral("analytics"))};
    case ChapterAnalysisState::analyzed:
        return {orBase(scheme.secondaryContainer, scheme.secondary), AppColors::atAlpha(scheme.secondary, 0.30),
                orBase(scheme.onSecondaryContainer, scheme.onSecondary), statusIconAsset(QStringLiteral("verified"))};
    case ChapterAnalysisState::stale:
        return {orBase(scheme.tertiaryContainer, scheme.tertiary), AppColors::atAlpha(scheme.tertiary, 0.30),
                orBase(scheme.onTertiaryContainer, scheme.onTertiary), statusIconAsset(QStringLiteral("update"))};
    case ChapterAnalysisState::insufficient:
        // The scheme has no error container: the error role and the colour on it stand in.
        return {scheme.error, AppColors::atAlpha(scheme.error, 0.22), scheme.onError,
                statusIconAsset(QStringLiteral("short_text"))};
    case ChapterAnalysisState::analyzing:
        return {orBase(scheme.primaryContainer, scheme.primary), AppColors::atAlpha(scheme.primary, 0.30),
                orBase(scheme.onPrimaryContainer, scheme.onPrimary), statusIconAsset(QStringLiteral("hourglass_top"))};
    }
    return {};
}

// The argument is moved into _snapshot first, so the body must read _snapshot: the parameter is
// left in a moved-from state.
ChapterAnalysisStatusBadge::ChapterAnalysisStatusBadge(ChapterAnalysisStatusSnapshot snapshot, QWidget *parent)
    : QWidget(parent), _snapshot(std::move(snapshot)) {
    setObjectName(QStringLiteral("chapter-analysis-status-") + _snapshot.chapterId);
    const ChapterAnalysisStatusStrings strings = ChapterAnalysisStatusStrings::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    _icon = new QLabel(this);
    _icon->setFixedSize(14, 14);
    row->addWidget(_icon);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    _label->setText(strings.label(_snapshot.state));
    QFont font = _label->font();
    font.setPixelSize(11);
    font.setBold(true);
    _label->setFont(font);
    row->addWidget(_label);
    // Maximum makes the size hint the upper limit of the width, so a wide row does not stretch the
    // pill. Fixed does the same for the height.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    const QString detail = strings.detail(_snapshot);
    setToolTip(detail);
    setAccessibleName(_label->text());
    setAccessibleDescription(detail);
    _applyTheme();
    // Only colours are refreshed here, the texts stay as built. With the badge as context object,
    // the connection ends when the badge is destroyed.
    if (ThemeService *themes = ThemeService::instance()) {
        connect(themes, &ThemeService::changed, this, [this] { _applyTheme(); });
    }
}

// _style has to be set first, as the lines below and paintEvent read it. The icon is a pixmap
// already tinted with the foreground, so a new colour needs a new pixmap. update() is needed
// because the fill and the border are painted by hand.
void ChapterAnalysisStatusBadge::_applyTheme() {
    _style = _styleFor(_snapshot.state, ThemeService::instance()->theme().scheme);
    _icon->setPixmap(QPixmap::fromImage(sharedTintedSvg(_style.icon, QSize(14, 14), _style.foreground)));
    _label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(AppColors::css(_style.foreground)));
    update();
}

void ChapterAnalysisStatusBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path, so half a pixel is taken off each side to keep the
    // border inside the widget. A badge 80 by 20 gives a box of 79 by 19 and a radius of 9.5,
    // which makes the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(_style.border, 1));
    painter.setBrush(_style.background);
    painter.drawRoundedRect(box, radius, radius);
}

ChapterAnalysisStatusHint::ChapterAnalysisStatusHint(ChapterAnalysisStatusSnapshot snapshot, QWidget *parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("chapter-analysis-hint-") + snapshot.chapterId);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setProperty("appText", QStringLiteral("bodySmall"));
    setText(ChapterAnalysisStatusStrings::of(this).hint(snapshot.state));
    _empty = text().isEmpty();
    if (_empty) {
        // Together with the zero size hints below, this keeps an empty hint from claiming room in
        // a layout. The explicit hide also keeps it hidden when its parent is shown.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setVisible(false);
    }
}

// Callers must be ready for a null result, which means that there is nothing to add to the layout.
ChapterAnalysisStatusHint *ChapterAnalysisStatusHint::create(const ChapterAnalysisStatusSnapshot &snapshot, QWidget *parent) {
    if (snapshot.state == ChapterAnalysisState::analyzed) return nullptr;
    return new ChapterAnalysisStatusHint(snapshot, parent);
}

QSize ChapterAnalysisStatusHint::sizeHint() const { return _empty ? QSize(0, 0) : QLabel::sizeHint(); }

QSize ChapterAnalysisStatusHint::minimumSizeHint() const { return _empty ? QSize(0, 0) : QLabel::minimumSizeHint(); }

} // namespace inkvale
