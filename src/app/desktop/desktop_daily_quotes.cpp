/*
 * Reads a year of quotations from JSON, checks them and shows the one for the current day in a
 * thin strip. The strip starts a read on a worker thread and takes its result when first shown or
 * when the worker ends, then fills its labels; a failed read leaves a built-in quotation in place.
 * A midnight timer and a language change lead back to the same rebuild step. Failures to read or
 * check the data become one format error, which the strip's worker turns into an absent list.
 */
#include "app/desktop/desktop_daily_quotes.h"

#include "app/desktop/desktop_texts.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_clock.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

namespace inkvale {

namespace {

AppException quoteFormatError() {
    return AppException(QStringLiteral("format_error"), DesktopDailyQuotes::formatMessage);
}

QString quoteMember(const nlohmann::ordered_json &json, const char *key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) throw quoteFormatError();
    return json::toQString(found->get<std::string>());
}

// A label that cuts its one line with an ellipsis instead of growing.
class DesktopElidedLabel : public QLabel {
public:
    explicit DesktopElidedLabel(QWidget *parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text) {
        _full = text;
        _elide();
        // A longer text asks its layout for the room; the resize elides again.
        updateGeometry();
    }
    // Measured from the full text, not the cut one: a hint from the shown text would shrink with
    // each cut, and the label would not ask for its room back. The zero minimum width below lets
    // the layout squeeze it.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(_full) + 2, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        _elide();
    }

private:
    void _elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, width()))); }
    QString _full;
};

} // namespace

DesktopDailyQuote DesktopDailyQuote::fromJson(const nlohmann::ordered_json &json) {
    if (!json.is_object()) throw quoteFormatError();
    // Checked for presence and type, then dropped: the quotation has no field for it.
    quoteMember(json, "category");
    return {quoteMember(json, "text"), quoteMember(json, "author"), quoteMember(json, "source")};
}

bool DesktopDailyQuote::isValid() const {
    // Counted in code points, as size() on a QString counts UTF-16 units: a character outside the
    // basic plane takes two units but counts once here.
    const int codePoints = static_cast<int>(text.toUcs4().size());
    return codePoints <= DesktopDailyQuotes::maximumTextCodePoints && !TextRules::isBlank(text) &&
           !TextRules::isBlank(author) && !TextRules::isBlank(source);
}

// All or nothing: one bad entry, or a count of 364 or 366, rejects the whole list, so a caller
// never holds a partly checked one.
QList<DesktopDailyQuote> DesktopDailyQuotes::parse(const QByteArray &bytes) {
    nlohmann::ordered_json document;
    try {
        document = json::parseBytes(bytes);
    } catch (const std::exception &) {
        throw quoteFormatError();
    }
    if (!document.is_array()) throw quoteFormatError();
    QList<DesktopDailyQuote> quotes;
    quotes.reserve(static_cast<qsizetype>(document.size()));
    for (const auto &element : document) quotes << DesktopDailyQuote::fromJson(element);
    if (quotes.size() != requiredCount) throw quoteFormatError();
    for (const DesktopDailyQuote &quote : quotes) {
        if (!quote.isValid()) throw quoteFormatError();
    }
    return quotes;
}

namespace {

// The language's asset from `bundle`, else the file at `path`.
QList<DesktopDailyQuote> readDailyQuotes(const std::shared_ptr<AppAssetBundle> &bundle, const QString &path,
                                         bool english) {
    QByteArray bytes;
    // An empty path selects the bundle, which must then not be null; with a path the bundle is not
    // touched, and callers pass null.
    if (path.isEmpty()) {
        try {
            bytes = bundle->load(english ? DesktopDailyQuotes::englishAssetPath : DesktopDailyQuotes::assetPath);
        } catch (const std::exception &) {
            throw quoteFormatError();
        }
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw quoteFormatError();
        bytes = file.readAll();
    }
    return DesktopDailyQuotes::parse(bytes);
}

} // namespace

bool DesktopDailyQuotes::usesEnglish() { return desktopUsesEnglish(); }

QCoro::Task<QList<DesktopDailyQuote>> DesktopDailyQuotes::load(QString path) {
    return load(std::move(path), usesEnglish());
}

QCoro::Task<QList<DesktopDailyQuote>> DesktopDailyQuotes::load(QString path, bool english) {
    co_return readDailyQuotes(path.isEmpty() ? AppAssetBundle::shared() : nullptr, path, english);
}

DesktopDailyQuote DesktopDailyQuotes::forDay(const QList<DesktopDailyQuote> &quotes, const QDateTime &day) {
    // Guards the modulo below against a zero count.
    if (quotes.isEmpty()) throw ArgumentError(QStringLiteral("quotes"), QString(), QStringLiteral("Cannot be empty"));
    // dayOfYear starts at 1, so 1 January gives 0 and 1 February 31. With 365 entries, day 366 of
    // a leap year gives 365 % 365 = 0 and shows the first entry again.
    const int k = day.toLocalTime().date().dayOfYear() - 1;
    return quotes.at(k % quotes.size());
}

DesktopDailyQuote DesktopDailyQuotes::fallback() { return fallback(usesEnglish()); }

DesktopDailyQuote DesktopDailyQuotes::fallback(bool english) {
    if (english) {
        return {QStringLiteral("Read ten thousand scrolls; write as if inspired."), QStringLiteral("Du Fu"),
                QStringLiteral("Du Fu, Twenty-Two Rhymes Presented to Vice Minister Wei")};
    }
    return {QStringLiteral("读书破万卷，下笔如有神。"), QStringLiteral("杜甫"), QStringLiteral("杜甫《奉赠韦左丞丈二十二韵》")};
}

// The initialisers follow the declaration order: _english is set before _shown, which picks its
// fallback by it. The labels stay empty here while shownQuote() already returns that fallback.
DesktopDailyQuoteStrip::DesktopDailyQuoteStrip(std::shared_ptr<AppClock> clock, QString path, QWidget *parent)
    : QWidget(parent), _clock(clock ? std::move(clock) : AppClock::system()), _path(std::move(path)),
      _english(DesktopDailyQuotes::usesEnglish()), _shown(DesktopDailyQuotes::fallback(_english)) {
    setObjectName(QStringLiteral("desktop-daily-quote"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(30);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(8);
    auto *text = new DesktopElidedLabel(this);
    _text = text;
    _text->setObjectName(QStringLiteral("desktop-daily-quote-text"));
    _author = new QLabel(this);
    _author->setObjectName(QStringLiteral("desktop-daily-quote-author"));
    _author->setTextFormat(Qt::PlainText);
    // Called after both labels exist, because it styles _author directly.
    _applyColors();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _applyColors(); });
    _author->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The quotation shrinks first; the pair stays centred.
    layout->addStretch(1);
    layout->addWidget(_text, 0);
    layout->addWidget(_author, 0);
    layout->addStretch(1);
    // The labels are filled once the quotations are read (before the first paint), so the
    // strip measures no text in a face it will not show.
    _scheduleNextDay();
    _startLoading();
    if (auto *runtime = LocalizationRuntime::current()) {
        connect(runtime, &LocalizationRuntime::localeChanged, this, [this] { _followLanguage(); });
    }
}

// Begins a read for the current _english and forgets the earlier quotations. Raising the
// generation makes the continuation of an older read do nothing: a read begun as 1 that ends after
// a switch to 2 is ignored.
void DesktopDailyQuoteStrip::_startLoading() {
    _loadFinished = false;
    _quotes.reset();
    const int generation = ++_loadGeneration;
    // A kept failure counts as a finished read too, so this strip does not try that file again. No
    // continuation is attached on this path; _followLanguage sees the finished future and takes
    // it.
    if (const auto kept = _finishedLoads.constFind(_english); kept != _finishedLoads.cend()) {
        _loading = QtFuture::makeReadyFuture(std::optional<QList<DesktopDailyQuote>>(*kept));
        return;
    }
    // Read and checked on a worker while the window is assembled; the strip takes the result
    // when it is first shown (before its first paint) or when the worker ends, whichever is first.
    const std::shared_ptr<AppAssetBundle> bundle = _path.isEmpty() ? AppAssetBundle::shared() : nullptr;
    // The worker gets copies of the bundle pointer, path and language and never touches the
    // widget, which may change or go away during the read.
    _loading = QtConcurrent::run([bundle, path = _path, english = _english]() -> std::optional<QList<DesktopDailyQuote>> {
        try {
            return readDailyQuotes(bundle, path, english);
        } catch (...) {
            // The fallback stays for as long as this language is shown.
            return std::nullopt;
        }
    });
    // With the strip as context, the continuation runs on the strip's thread, where changing
    // labels is allowed.
    _loading.then(this, [this, generation](const std::optional<QList<DesktopDailyQuote>> &) {
        // A read for a language the author has since left is dropped.
        if (generation == _loadGeneration) _takeLoaded();
    });
}

void DesktopDailyQuoteStrip::_followLanguage() {
    const bool english = DesktopDailyQuotes::usesEnglish();
    if (english == _english) return;
    _english = english;
    _startLoading();
    // Shown, or read before: take the other file now, as the rest of the shelf retranslates
    // at once; otherwise its fallback until the read ends.
    if (isVisible() || _loading.isFinished()) {
        // For a visible strip this can hold up the GUI thread until the read ends.
        _takeLoaded();
    } else {
        // _startLoading has cleared the quotations, so this shows the new language's fallback.
        _rebuild();
    }
}

DesktopDailyQuoteStrip::~DesktopDailyQuoteStrip() = default;

void DesktopDailyQuoteStrip::_applyColors() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QColor tint = colors.onSurface;
    tint.setAlphaF(0.05);
    QColor faint = colors.onSurfaceVariant;
    faint.setAlphaF(0.75);
    setStyleSheet(QStringLiteral("#desktop-daily-quote { background: %1; border-radius: 6px; }"
                                 " QLabel { font-size: 11px; color: %2; }")
                      .arg(tint.name(QColor::HexArgb), colors.onSurfaceVariant.name()));
    // HexArgb keeps the alpha that plain name() would drop. The label's own sheet wins over the
    // strip's QLabel rule, so the author is fainter than the quotation.
    _author->setStyleSheet(QStringLiteral("color: %1;").arg(faint.name(QColor::HexArgb)));
}

void DesktopDailyQuoteStrip::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _takeLoaded();
}

// Reached from the show event, the worker's continuation and a language switch; the flag makes
// later calls for the same read do nothing.
void DesktopDailyQuoteStrip::_takeLoaded() {
    if (_loadFinished) return;
    // Runs the read here when the worker has not started it yet.
    _loading.waitForFinished();
    _quotes = _loading.result();
    _finishedLoads.insert(_english, _quotes);
    _loadFinished = true;
    _rebuild();
}

// Arms one timer for the next local midnight and rearms it from its own callback. At 23:59:50 the
// delay is 10000 + 200 = 10200 ms; startOfDay() follows the calendar, so a day of 23 or 25 hours
// is measured at its real length.
void DesktopDailyQuoteStrip::_scheduleNextDay() {
    _timer.reset();
    const QDateTime now = _clock->nowLocal();
    const QDateTime next = now.date().addDays(1).startOfDay();
    const qint64 delay = now.msecsTo(next) + midnightDelayMs;
    const QPointer<DesktopDailyQuoteStrip> self(this);
    _timer = _clock->schedule(delay, [self] {
        if (!self) return;
        self->_rebuild();
        self->_scheduleNextDay();
    });
}

void DesktopDailyQuoteStrip::_rebuild() {
    _shown = _quotes ? DesktopDailyQuotes::forDay(*_quotes, _clock->nowLocal()) : DesktopDailyQuotes::fallback(_english);
    // The cast holds because the constructor makes _text a DesktopElidedLabel.
    static_cast<DesktopElidedLabel *>(_text)->setFullText(QStringLiteral("“") + _shown.text + QStringLiteral("”"));
    // The label's own text may be cut, so the accessible name carries the full one.
    _text->setAccessibleName(_shown.text);
    _author->setText(QStringLiteral("— ") + _shown.author);
    _author->setToolTip(sharedPlainToolTip(_shown.source));
    _author->setAccessibleName(_shown.author);
}

} // namespace inkvale
