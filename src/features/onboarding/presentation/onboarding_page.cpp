/*
 * Shows four introduction slides followed by a consent page, either filling its widget or as a
 * centred dialog, and goes to /home once the answers are stored. _pageIndex is the shared state:
 * buttons, arrow keys and swipes change it through _slideTo, and _refresh then derives what is
 * shown, enabled and playing from it and from the consent answers. Texts and slide sizes are set
 * after building, by _retranslate and _layoutSlides, which index lists filled while the pages are
 * built, so the build order is a contract between these methods. Saving runs as a coroutine that
 * lets the user try again after a failure.
 */
#include "features/onboarding/presentation/onboarding_page.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_deep_link_resolver.h"
#include "app/shell/app_toast_service.h"
#include "app/shell/app_url_launcher.h"
#include "features/onboarding/data/onboarding_store.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace inkvale {

namespace {

// The tag that goes with each detached task and reported failure of this page.
constexpr QLatin1StringView onboardingPageSource{"onboarding"};
// Compared with the pager's height, not the window's: the bars above and below the pager are
// already taken off.
constexpr int compactBelowHeight = 530;
constexpr int swipeDistance = 60;
constexpr int pageMoveMilliseconds = 260;
constexpr int skipMilliseconds = 320;

// Pads with zeros to at least two places in base 10: 3 gives "03", 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The four dots under the slides: the current one a pill. A change of slide moves the pill
// over 220 milliseconds.
class OnboardingPageDots : public QWidget {
public:
    explicit OnboardingPageDots(QWidget *parent) : QWidget(parent), _motion(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("onboarding-dots"));
        setMinimumSize(40, 10);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        _motion->setDuration(220);
        _motion->setEasingCurve(QEasingCurve::OutCubic);
        connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _position = value.toDouble();
            update();
        });
    }
    // _refresh calls this on every update, also for a theme change or a ticked box, so an
    // unchanged index has to return before it stops a running motion.
    void setCurrent(int index) {
        if (index == _current) return;
        _current = index;
        _motion->stop();
        // Hidden dots take their end position at once. _refresh hides the slide bar before it
        // calls here for the consent page, so the position jumps to 4 there; on the way back it
        // runs from 4 to 3 and the last dot grows into the pill.
        if (!isVisible() || OnboardingIllustration::reducedMotion()) {
            _position = index;
            update();
            return;
        }
        // Starts from the position drawn last, not from the old index, so a change in the middle
        // of a motion goes on without a jump.
        _motion->setStartValue(_position);
        _motion->setEndValue(double(index));
        _motion->start();
    }
    // One pill of 34, three dots of 10 and three gaps of 12 make 100. paintEvent scales against
    // this width, so the sizes here and there have to change together.
    QSize sizeHint() const override { return {34 + 3 * 10 + 3 * 12, 10}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Shrinks to fit when space is short.
        const double natural = sizeHint().width();
        // Only widths and gaps shrink: at 80 wide the scale is 0.8 and a plain dot is 8 wide,
        // still 10 high.
        const double scale = std::min(1.0, width() / natural);
        double x = 0;
        for (int i = 0; i < OnboardingPage::slideCount; ++i) {
            // A dot's weight is 1 at the position and falls to 0 one step away. At position 0.25
            // the first two dots weigh 0.75 and 0.25, so they are 28 and 16 wide. Their sum stays
            // 44, which keeps the row's total width steady while the pill moves from slide to
            // slide.
            const double weight = std::max(0.0, 1.0 - std::abs(_position - i));
            const double w = (10 + 24 * weight) * scale;
            painter.setBrush(AppColors::lerp(AppColors::atAlpha(colors.primary, 0.48), colors.onSurface, weight));
            painter.drawRoundedRect(QRectF(x, (height() - 10) / 2.0, w, 10), 5, 5);
            x += w + 12 * scale;
        }
    }

private:
    QVariantAnimation *_motion;
    int _current = 0;
    double _position = 0;
};

// Filled for the next arrow, outlined for the previous one. The colours are written into the sheet
// as text, so they do not follow a theme by themselves; _restyle calls this again for each change.
// The radius of 32 makes a circle only because roundButton fixes the size at 64.
void styleRoundButton(QToolButton *button, bool filled) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    button->setStyleSheet(
        filled ? QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 32px; font-size: 22px; }"
                                "QToolButton:disabled { background: %3; }")
                     .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary),
                          AppColors::css(AppColors::atAlpha(colors.primary, 0.4)))
               : QStringLiteral("QToolButton { background: transparent; color: %1; border: 1.5px solid %2; border-radius: 32px; "
                                "font-size: 22px; } QToolButton:disabled { color: %3; border-color: %3; }")
                     .arg(AppColors::css(colors.onSurface), AppColors::css(colors.outlineVariant),
                          AppColors::css(AppColors::atAlpha(colors.onSurface, 0.3))));
}

// Sets no colours: the button has its look only after styleRoundButton, which the constructor
// reaches through _restyle.
QToolButton *roundButton(const QString &name, const QString &glyph, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setFixedSize(64, 64);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The list order is the page order: a slide's place here is also its pager index and its index in
// _illustrations, _titles and _bodies. The length has to agree with slideCount, which marks the
// consent page and sets the number of dots.
const QList<OnboardingPage::Slide> &OnboardingPage::_slides() {
    static const QList<Slide> slides = {
        {QStringLiteral("onboardingSlideCreativeTitle"), QStringLiteral("onboardingSlideCreativeBody"),
         OnboardingIllustrationKind::writingStudio},
        {QStringLiteral("onboardingSlideGraphTitle"), QStringLiteral("onboardingSlideGraphBody"),
         OnboardingIllustrationKind::graphCompanion},
        {QStringLiteral("onboardingSlideAiTitle"), QStringLiteral("onboardingSlideAiBody"),
         OnboardingIllustrationKind::aiCompanion},
        {QStringLiteral("onboardingSlideAllianceTitle"), QStringLiteral("onboardingSlideAllianceBody"),
         OnboardingIllustrationKind::allianceCircle},
    };
    return slides;
}

// Ends without a slash, so a path added to it has to begin with one.
QString OnboardingPage::websiteBase() { return QStringLiteral("https://") + AppDeepLinkResolver::defaultWebsiteHost(); }

// Leaves 24 free on each side within fixed bounds. A window of 700 by 600 gives 652 by 560, since
// 552 is under the least height; one of 1000 by 900 gives 720 by 780.
QSize OnboardingPage::dialogSizeFor(const QSize &window) {
    return {std::clamp(window.width() - 48, 520, 720), std::clamp(window.height() - 48, 560, 780)};
}

// Breaks a title after its first full-width comma, but only if it is too wide for one line in the
// given font. The comma stays at the end of the first line. A title without that comma comes back
// unchanged and is left to the label's word wrap.
QString OnboardingPage::balanceTitle(const QString &title, const QFont &font, int width) {
    const QString comma = QStringLiteral("，");
    const qsizetype at = title.indexOf(comma);
    if (at < 0) return title;
    if (QFontMetrics(font).horizontalAdvance(title) <= width) return title;
    return title.left(at + 1) + QLatin1Char('\n') + title.mid(at + 1);
}

// Builds all widgets first and connects the language and theme handlers last, because those
// handlers index the lists of titles, boxes and links and use the buttons without a null check.
OnboardingPage::OnboardingPage(Services services, QWidget *parent) : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("onboarding-page"));
    // Lets the page take the keyboard focus, by click or tab, so that keyPressEvent can get the
    // arrow keys.
    setFocusPolicy(Qt::StrongFocus);

    _dialog = new QWidget(this);
    _dialog->setObjectName(QStringLiteral("onboarding-dialog"));
    _backdrop = new OnboardingBackdrop(_dialog);

    auto *outer = new QHBoxLayout(_dialog);
    outer->setContentsMargins(16, 8, 16, 16);
    // The top bar, the pager and the bottom bar share one column, centred, at most 560 wide.
    auto *columnHost = new QWidget(_dialog);
    columnHost->setObjectName(QStringLiteral("onboarding-column"));
    columnHost->setMaximumWidth(560);
    auto *column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The stretches of 1 against 100 leave the column nearly the whole width until it reaches its
    // maximum; beyond that they share the rest evenly and keep it centred.
    outer->addStretch(1);
    outer->addWidget(columnHost, 100);
    outer->addStretch(1);

    auto *topBar = new QWidget(_dialog);
    topBar->setFixedHeight(48);
    auto *topRow = new QHBoxLayout(topBar);
    topRow->setContentsMargins(0, 0, 0, 0);
    _consentBack = new QToolButton(topBar);
    _consentBack->setObjectName(QStringLiteral("onboarding-consent-back"));
    _consentBack->setText(QStringLiteral("←"));
    _consentBack->setAutoRaise(true);
    _consentBack->setCursor(Qt::PointingHandCursor);
    connect(_consentBack, &QToolButton::clicked, this, &OnboardingPage::goBack);
    _counter = new QLabel(topBar);
    _counter->setObjectName(QStringLiteral("onboarding-counter"));
    _counter->setFont(sharedSizedFont(15, 700));
    _skip = new QPushButton(topBar);
    _skip->setObjectName(QStringLiteral("onboarding-skip"));
    _skip->setFlat(true);
    _skip->setCursor(Qt::PointingHandCursor);
    connect(_skip, &QPushButton::clicked, this, &OnboardingPage::skipFeatureSlides);
    topRow->addWidget(_consentBack);
    topRow->addWidget(_counter);
    topRow->addStretch(1);
    topRow->addWidget(_skip);
    column->addWidget(topBar);

    _pager = new QStackedWidget(_dialog);
    _pager->setObjectName(QStringLiteral("onboarding-pager"));
    // The pager gets its box from the layout, so its resizes are watched here to size the slides
    // again.
    _pager->installEventFilter(this);
    for (const Slide &slide : _slides()) _pager->addWidget(_buildFeatureSlide(slide));
    // Added after the slides, which gives it the index slideCount that _refresh and
    // skipFeatureSlides rely on.
    _pager->addWidget(_buildConsentPage());
    column->addWidget(_pager, 1);

    auto *bottom = new QWidget(_dialog);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    _slideBar = new QWidget(bottom);
    auto *slideRow = new QHBoxLayout(_slideBar);
    slideRow->setContentsMargins(0, 0, 0, 0);
    slideRow->setSpacing(12);
    auto *dots = new OnboardingPageDots(_slideBar);
    // Kept under a base type, as the dots' class is local to this file; _refresh casts it back, so
    // nothing else may be stored here.
    _dots = dots;
    _previous = roundButton(QStringLiteral("onboarding-previous"), QStringLiteral("←"), _slideBar);
    _next = roundButton(QStringLiteral("onboarding-primary-action"), QStringLiteral("→"), _slideBar);
    connect(_previous, &QToolButton::clicked, this, &OnboardingPage::goBack);
    connect(_next, &QToolButton::clicked, this, &OnboardingPage::goNext);
    slideRow->addWidget(_dots, 1, Qt::AlignVCenter);
    slideRow->addWidget(_previous);
    slideRow->addWidget(_next);
    bottomColumn->addWidget(_slideBar);
    _start = new QPushButton(bottom);
    // Has the same object name as the next arrow. _refresh shows either the slide bar or this
    // button, so a lookup by that name has to look at visibility as well.
    _start->setObjectName(QStringLiteral("onboarding-primary-action"));
    _start->setMinimumHeight(54);
    _start->setCursor(Qt::PointingHandCursor);
    // The pointer becomes null when the page is destroyed, and the handler tests it before it
    // starts the task.
    const QPointer<OnboardingPage> self(this);
    connect(_start, &QPushButton::clicked, this, [self] {
        if (self) detachTask(self, self->complete(), onboardingPageSource);
    });
    bottomColumn->addWidget(_start);
    column->addWidget(bottom);
    bottom->setMinimumWidth(0);
    topBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bottom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The backdrop is in no layout: it lies at the bottom of the dialog's children and resizeEvent
    // gives it its box.
    _backdrop->lower();
    connectRetranslate(this, [this] { _retranslate(); });
    // A theme chosen while the introduction is open repaints it too.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _restyle(); });
    _restyle();
    _refresh();
}

// Builds a slide without texts or sizes; _retranslate and _layoutSlides fill those in. The scroll
// area has no parent yet, and the pager takes ownership when the constructor adds it.
QWidget *OnboardingPage::_buildFeatureSlide(const Slide &slide) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignHCenter);
    column->addStretch(1);
    auto *illustration = new OnboardingIllustration(slide.illustration, content);
    column->addWidget(illustration, 0, Qt::AlignHCenter);
    auto *title = new QLabel(content);
    title->setObjectName(QStringLiteral("onboarding-title-") + slide.titleKey);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto *body = new QLabel(content);
    body->setObjectName(QStringLiteral("onboarding-body-") + slide.bodyKey);
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addStretch(1);
    scroll->setWidget(content);
    // The scroll area paints its content by default; the backdrop shows through instead.
    content->setAutoFillBackground(false);
    // Each call adds one entry to each of the three lists, so one index finds the picture, title
    // and body of the same slide.
    _illustrations << illustration;
    _titles << title;
    _bodies << body;
    return scroll;
}

// Builds two cards: one with the required terms and privacy tiles, one with the optional
// improvement tile. The order of the tile calls fixes the indexes that _retranslate uses: boxes 0,
// 1 and 2 are terms, privacy and improvement, links 0 and 1 are terms and privacy.
QWidget *OnboardingPage::_buildConsentPage() {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("onboarding-consent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);
    auto *title = new QLabel(content);
    title->setObjectName(QStringLiteral("onboarding-consent-title"));
    title->setFont(sharedSizedFont(28, 700));
    title->setWordWrap(true);
    auto *subtitle = new QLabel(content);
    subtitle->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(subtitle);
    // First two of eight entries; each tile adds its heading and description after them, in the
    // order of consentKeys in _retranslate.
    _consentTexts << title << subtitle;

    const SharedSchemeColors colors = SharedSchemeColors::current();
    // The selector names one card. A plain QFrame rule would also colour the labels and the
    // divider inside it, since they are QFrames too.
    const QString cardStyle = QStringLiteral("QFrame#%1 { background: %2; border-radius: 18px; }");
    const auto card = [&](const QString &name) {
        auto *frame = new QFrame(content);
        frame->setObjectName(name);
        frame->setStyleSheet(cardStyle.arg(name, AppColors::css(AppColors::atAlpha(colors.primary, 0.06))));
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(10);
        return frame;
    };
    const QPointer<OnboardingPage> self(this);
    // Adds a row of box, texts and optional link to a card. The answer pointer is kept by the
    // box's handler long after this method returns, so it has to point to a member of the page,
    // never to a local. An empty openLink means no link, and nothing is added to _links.
    const auto tile = [&](QFrame *frame, const QString &name, bool *answer, std::function<void()> openLink) {
        auto *row = new QHBoxLayout;
        auto *box = new QCheckBox(frame);
        box->setObjectName(name);
        // The platform's box is nearly invisible on a dark card: drawn in the theme's inks.
        box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                                          "border-radius: 4px; background: transparent; }"
                                          "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
                               .arg(AppColors::css(colors.onSurfaceVariant), AppColors::css(colors.primary)));
        // The answer is written before _refresh, which reads it to enable the start button.
        connect(box, &QCheckBox::toggled, this, [this, answer](bool on) {
            *answer = on;
            _refresh();
        });
        row->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        auto *heading = new QLabel(frame);
        heading->setFont(sharedSizedFont(15, 700));
        heading->setWordWrap(true);
        auto *description = new QLabel(frame);
        description->setWordWrap(true);
        texts->addWidget(heading);
        texts->addWidget(description);
        _consentTexts << heading << description;
        _boxes << box;
        if (openLink) {
            auto *link = new QPushButton(frame);
            link->setObjectName(name + QStringLiteral("-link"));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 2px 0; border: none; }")
                                    .arg(AppColors::css(colors.primary)));
            connect(link, &QPushButton::clicked, this, std::move(openLink));
            texts->addWidget(link, 0, Qt::AlignLeft);
            _links << link;
        }
        row->addLayout(texts, 1);
        // The cast holds because the card helper gives each frame a QVBoxLayout.
        static_cast<QVBoxLayout *>(frame->layout())->addLayout(row);
    };
    QFrame *agreements = card(QStringLiteral("onboarding-agreements"));
    tile(agreements, QStringLiteral("onboarding-terms"), &_termsAccepted, [self] {
        if (self) detachTask(self, self->openTerms(), onboardingPageSource);
    });
    auto *divider = new QFrame(agreements);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.outlineVariant)));
    agreements->layout()->addWidget(divider);
    tile(agreements, QStringLiteral("onboarding-privacy"), &_privacyAccepted, [self] {
        if (self) detachTask(self, self->openPrivacy(), onboardingPageSource);
    });
    column->addWidget(agreements);
    QFrame *improve = card(QStringLiteral("onboarding-improve-card"));
    tile(improve, QStringLiteral("onboarding-improve"), &_analyticsOptIn, {});
    column->addWidget(improve);
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return scroll;
}

// Sets the texts for the current language. It ends with _refresh, which sets the start and next
// labels and, through _layoutSlides, puts the new titles on screen.
void OnboardingPage::_retranslate() {
    for (int i = 0; i < _slides().size(); ++i) {
        const QString title = appText(_slides()[i].titleKey);
        // The whole title is kept apart from the label's text, because _layoutSlides may show it
        // with a line break that depends on the width. Reading the label back would keep an old
        // break; screen readers also get the unbroken form.
        _titles[i]->setProperty("fullTitle", title);
        _titles[i]->setAccessibleName(title);
        _bodies[i]->setText(appText(_slides()[i].bodyKey));
    }
    _skip->setText(appText(QStringLiteral("onboardingSkip")));
    _skip->setAccessibleName(_skip->text());
    const QString back = appText(QStringLiteral("onboardingBack"));
    _consentBack->setToolTip(back);
    _consentBack->setAccessibleName(back);
    _previous->setToolTip(back);
    _previous->setAccessibleName(back);
    // Has to list its keys in the order in which _buildConsentPage filled _consentTexts: page
    // title and subtitle, then a heading and description for each tile.
    static const QStringList consentKeys = {
        QStringLiteral("onboardingConsentTitle"),     QStringLiteral("onboardingConsentSubtitle"),
        QStringLiteral("onboardingTermsTitle"),       QStringLiteral("onboardingTermsDescription"),
        QStringLiteral("onboardingPrivacyTitle"),     QStringLiteral("onboardingPrivacyDescription"),
        QStringLiteral("onboardingImproveTitle"),     QStringLiteral("onboardingImproveDescription")};
    for (int i = 0; i < _consentTexts.size() && i < consentKeys.size(); ++i) _consentTexts[i]->setText(appText(consentKeys[i]));
    // A box is spoken as its tile's title.
    _boxes[0]->setAccessibleName(appText(QStringLiteral("onboardingTermsTitle")));
    _boxes[1]->setAccessibleName(appText(QStringLiteral("onboardingPrivacyTitle")));
    _boxes[2]->setAccessibleName(appText(QStringLiteral("onboardingImproveTitle")));
    _links[0]->setText(appText(QStringLiteral("onboardingReadTerms")));
    _links[0]->setAccessibleName(_links[0]->text());
    _links[1]->setText(appText(QStringLiteral("onboardingReadPrivacy")));
    _links[1]->setAccessibleName(_links[1]->text());
    // Stays the same while a save is running, when the visible text is only an ellipsis.
    _start->setAccessibleName(appText(QStringLiteral("onboardingStartWriting")));
    _refresh();
}

// Writes the current theme's colours into the style sheets again. The label palettes follow
// through _refresh, and the final update repaints the ground and surface that paintEvent draws.
void OnboardingPage::_restyle() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    styleRoundButton(_previous, false);
    styleRoundButton(_next, true);
    _start->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 27px; "
                                         "font-size: 16px; font-weight: 700; } QPushButton:disabled { background: %3; color: %4; }")
                              .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary),
                                   AppColors::css(AppColors::atAlpha(colors.primary, 0.35)),
                                   AppColors::css(AppColors::atAlpha(colors.onPrimary, 0.8))));
    for (QPushButton *link : std::as_const(_links)) {
        link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 2px 0; border: none; }")
                                .arg(AppColors::css(colors.primary)));
    }
    // Finds the two cards by object name, so renaming a card in _buildConsentPage has to be
    // matched in this pattern.
    for (QFrame *card : findChildren<QFrame *>(QRegularExpression(QStringLiteral("^onboarding-(agreements|improve-card)$")))) {
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 18px; }")
                                .arg(card->objectName(), AppColors::css(AppColors::atAlpha(colors.primary, 0.06))));
    }
    _refresh();
    update();
}

// Sizes all slides from the pager's box, not just the current one, so a slide is ready before it
// moves in. It runs on each refresh and on resizes of the page or the pager.
void OnboardingPage::_layoutSlides() {
    for (int i = 0; i < _titles.size(); ++i) {
        const int available = _pager->height();
        // A height of 0 means the pager has no box yet and counts as roomy; compact applies from 1
        // to 529.
        const bool compact = available > 0 && available < compactBelowHeight;
        // A roomy pager 300 wide gives a picture 284 by 198. The floor of 120 keeps the size
        // positive while the pager is still very narrow, and a compact one stops at 228 by 159.
        const int illustrationWidth = std::min(compact ? 228 : 320, std::max(120, _pager->width() - 16));
        _illustrations[i]->setFixedSize(illustrationWidth, illustrationWidth * 7 / 10);
        const QFont titleFont = sharedSizedFont(compact ? 26 : 30, 700);
        _titles[i]->setFont(titleFont);
        _bodies[i]->setFont(sharedSizedFont(compact ? 15 : 16));
        const QString title = _titles[i]->property("fullTitle").toString();
        // Measured with the same font the label has just been given; another font would put the
        // break at the wrong width.
        _titles[i]->setText(balanceTitle(title, titleFont, std::max(1, _pager->width() - 24)));
        QPalette muted = _bodies[i]->palette();
        muted.setColor(QPalette::WindowText, SharedSchemeColors::of(this).onSurfaceVariant);
        _bodies[i]->setPalette(muted);
    }
}

// Brings every widget in line with the page index, the answers and the saving flag. It can be
// called at any time and repeated, so a method that changes one of these only has to call it
// afterwards.
void OnboardingPage::_refresh() {
    const bool consent = _pageIndex == slideCount;
    _counter->setVisible(!consent);
    _skip->setVisible(!consent);
    _consentBack->setVisible(consent);
    _slideBar->setVisible(!consent);
    _start->setVisible(consent);
    // With four slides, index 0 reads "01 / 04". On the consent page index 4 would give 5, so it
    // is capped, though the counter is hidden there.
    _counter->setText(twoDigits(std::min(_pageIndex + 1, slideCount)) + QStringLiteral(" / ") + twoDigits(slideCount));
    QPalette accent = _counter->palette();
    accent.setColor(QPalette::WindowText, SharedSchemeColors::of(this).primary);
    _counter->setPalette(accent);
    // Has to come after the slide bar's visibility is set, since the dots choose between moving
    // and jumping by whether they are visible.
    static_cast<OnboardingPageDots *>(_dots)->setCurrent(_pageIndex);
    _previous->setEnabled(_pageIndex != 0);
    const QString nextLabel = appText(_pageIndex == slideCount - 1 ? QStringLiteral("onboardingContinue")
                                                                   : QStringLiteral("onboardingNext"));
    _next->setToolTip(nextLabel);
    _next->setAccessibleName(nextLabel);
    // The improvement answer is not asked for here: it is optional and only passed on when saving.
    _start->setEnabled(_termsAccepted && _privacyAccepted && !_completing);
    _start->setText(_completing ? QStringLiteral("…") : appText(QStringLiteral("onboardingStartWriting")));
    // At most one scene is active. None is while the page is hidden, which covers the call from
    // the constructor, and none on the consent page, whose index lies past the last picture.
    for (int i = 0; i < _illustrations.size(); ++i) _illustrations[i]->setActive(i == _pageIndex && isVisible());
    _layoutSlides();
}

void OnboardingPage::goToPage(int index) { _slideTo(index, pageMoveMilliseconds); }

// The one place that changes the page index. An index out of range is clamped, and a move to the
// current page does nothing, so its motion is not started again.
void OnboardingPage::_slideTo(int index, int milliseconds) {
    index = std::clamp(index, 0, pageCount - 1);
    if (index == _pageIndex) return;
    const int direction = index > _pageIndex ? 1 : -1;
    _pageIndex = index;
    _pager->setCurrentIndex(index);
    // The new page slides in from the side it lies on; the index changes at once.
    QWidget *incoming = _pager->currentWidget();
    if (incoming && isVisible() && !OnboardingIllustration::reducedMotion()) {
        auto *motion = new QPropertyAnimation(incoming, "pos", incoming);
        motion->setDuration(milliseconds);
        motion->setEasingCurve(QEasingCurve::OutCubic);
        // Going forward the page starts one pager width to the right, going back one width to the
        // left, and both end at 0. The motion belongs to the incoming page and deletes itself when
        // it stops.
        motion->setStartValue(QPoint(direction * _pager->width(), 0));
        motion->setEndValue(QPoint(0, 0));
        motion->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Comes after the index and pager have changed, so the old scene is stopped and the new one
    // started for the right page.
    _refresh();
}

// Goes from the last slide to the consent page and stops there: a right arrow key or a swipe can't
// finish the introduction.
void OnboardingPage::goNext() {
    if (_pageIndex < pageCount - 1) goToPage(_pageIndex + 1);
}

// Steps back in page order, not by history: after a skip from the first slide, going back from the
// consent page leads to the last slide.
void OnboardingPage::goBack() {
    if (_pageIndex != 0) goToPage(_pageIndex - 1);
}

void OnboardingPage::skipFeatureSlides() { _slideTo(slideCount, skipMilliseconds); }

// Stores the answers and goes on to the home location. The checks are repeated here because the
// method can be called without the button, and the saving flag turns away a second call while the
// first waits.
UiTask<> OnboardingPage::complete() {
    if (!_termsAccepted || !_privacyAccepted || _completing) co_return;
    _completing = true;
    _refresh();
    // Copies held by the coroutine keep the store and the toast service alive across the wait,
    // whatever happens to the page's own references.
    const std::shared_ptr<OnboardingStore> store = _services.store;
    const std::shared_ptr<AppToastService> toast = _services.toast;
    bool stored = false;
    try {
        // Without a store nothing is saved, and this still counts as success. If the save throws,
        // the next line is skipped and stored stays false.
        if (store) co_await store->markCompleted(_analyticsOptIn);
        stored = true;
    } catch (...) {
        reportDetachedFailure(std::current_exception(), onboardingPageSource);
    }
    if (!stored) {
        // Every location leads back here until the flag is stored: the author must be able to retry.
        _completing = false;
        _refresh();
        if (toast) toast->showError(appText(QStringLiteral("onboardingSaveFailed")));
        co_return;
    }
    // The saving flag stays set after success, so the start button remains disabled while the
    // router leaves the page. Without a router nothing more happens.
    if (AppRouter *router = AppRouter::of(this)) router->go(QStringLiteral("/home"));
}

UiTask<> OnboardingPage::openTerms() {
    // The local copy keeps the launcher alive until the link has been handled.
    const std::shared_ptr<AppUrlLauncher> launcher = _services.urlLauncher;
    co_await openWebLink(launcher, websiteBase() + QStringLiteral("/terms.html"));
}

UiTask<> OnboardingPage::openPrivacy() {
    const std::shared_ptr<AppUrlLauncher> launcher = _services.urlLauncher;
    co_await openWebLink(launcher, websiteBase() + QStringLiteral("/privacy.html"));
}

// In the page's own coordinates: the whole page, or the dialog's box centred in it. A page of 1000
// by 900 gives a box of 720 by 780 at 140, 60.
QRect OnboardingPage::dialogGeometry() const {
    if (!_services.presentAsDialog) return rect();
    const QSize box = dialogSizeFor(size());
    return {(width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height()};
}

void OnboardingPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The dialog is placed by hand, and first: the backdrop and the mask below read its new
    // rectangle.
    _dialog->setGeometry(dialogGeometry());
    _backdrop->setGeometry(_dialog->rect());
    if (_services.presentAsDialog) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(_dialog->rect()), 24, 24);
        // Clips the dialog's children to the rounded shape. The radius of 24 has to match the one
        // in paintEvent, or the painted surface and the children would part at the corners.
        _dialog->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    _layoutSlides();
}

void OnboardingPage::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!_services.presentAsDialog) {
        painter.fillRect(rect(), colors.surface);
        return;
    }
    // The page under the dialog is a dim ground; the dialog is the surface, clipped to its shape.
    painter.fillRect(rect(), AppColors::atAlpha(colors.onSurface, colors.dark ? 0.5 : 0.22));
    QPainterPath shape;
    // Uses the dialog's geometry in page coordinates, where the mask in resizeEvent uses the
    // dialog's own rectangle starting at 0, 0.
    shape.addRoundedRect(QRectF(_dialog->geometry()), 24, 24);
    painter.fillPath(shape, colors.surface);
}

void OnboardingPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The current slide's scene plays once the page is on screen.
    _refresh();
}

// Only listens: the event goes on to the base class, so the pager still handles its own resize.
bool OnboardingPage::eventFilter(QObject *watched, QEvent *event) {
    // The slides size their pictures and titles by the pager's own box.
    if (watched == _pager && event->type() == QEvent::Resize) _layoutSlides();
    return QWidget::eventFilter(watched, event);
}

void OnboardingPage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Right) {
        goNext();
        return;
    }
    if (event->key() == Qt::Key_Left) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingPage::mousePressEvent(QMouseEvent *event) {
    _pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

// Turns a mostly sideways drag of at least 60 into a page change. From 300, 200 to 230, 180 is -70
// by -20 and goes to the next page; -70 by 80 is more upright than sideways and goes to the base
// class.
void OnboardingPage::mouseReleaseEvent(QMouseEvent *event) {
    if (_pressAt) {
        const QPoint delta = event->position().toPoint() - *_pressAt;
        // Cleared before the test, so each press counts for one release at most.
        _pressAt.reset();
        if (std::abs(delta.x()) >= swipeDistance && std::abs(delta.x()) > std::abs(delta.y())) {
            if (delta.x() < 0) {
                goNext();
            } else {
                goBack();
            }
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace inkvale
