#include "app/desktop/desktop_daily_quotes.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_clock.h"
#include "app/theme_service.h"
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
    }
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
    quoteMember(json, "category");
    return {quoteMember(json, "text"), quoteMember(json, "author"), quoteMember(json, "source")};
}

bool DesktopDailyQuote::isValid() const {
    const int codePoints = static_cast<int>(text.toUcs4().size());
    return codePoints <= DesktopDailyQuotes::maximumTextCodePoints && !TextRules::isBlank(text) &&
           !TextRules::isBlank(author) && !TextRules::isBlank(source);
}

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

// The asset from `bundle`, else the file at `path`.
QList<DesktopDailyQuote> readDailyQuotes(const std::shared_ptr<AppAssetBundle> &bundle, const QString &path) {
    QByteArray bytes;
    if (path.isEmpty()) {
        try {
            bytes = bundle->load(DesktopDailyQuotes::assetPath);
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

QCoro::Task<QList<DesktopDailyQuote>> DesktopDailyQuotes::load(QString path) {
    co_return readDailyQuotes(path.isEmpty() ? AppAssetBundle::shared() : nullptr, path);
}

DesktopDailyQuote DesktopDailyQuotes::forDay(const QList<DesktopDailyQuote> &quotes, const QDateTime &day) {
    if (quotes.isEmpty()) throw ArgumentError(QStringLiteral("quotes"), QString(), QStringLiteral("Cannot be empty"));
    const int k = day.toLocalTime().date().dayOfYear() - 1;
    return quotes.at(k % quotes.size());
}

DesktopDailyQuote DesktopDailyQuotes::fallback() {
    return {QStringLiteral("读书破万卷，下笔如有神。"), QStringLiteral("杜甫"), QStringLiteral("杜甫《奉赠韦左丞丈二十二韵》")};
}

DesktopDailyQuoteStrip::DesktopDailyQuoteStrip(std::shared_ptr<AppClock> clock, QString path, QWidget *parent)
    : QWidget(parent), _clock(clock ? std::move(clock) : AppClock::system()), _shown(DesktopDailyQuotes::fallback()) {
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
    _applyColors();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _applyColors(); });
    _author->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The quotation shrinks first; the pair stays centred.
    layout->addStretch(1);
    layout->addWidget(_text, 0);
    layout->addWidget(_author, 0);
    layout->addStretch(1);
    // The labels are filled once the quotations are read (before the first paint): measuring
    // the built-in Chinese fallback here would load the CJK faces for every English shelf.
    _scheduleNextDay();
    // Read and checked on a worker while the window is assembled; the strip takes the result
    // when it is first shown (before its first paint) or when the worker ends, whichever is first.
    const std::shared_ptr<AppAssetBundle> bundle = path.isEmpty() ? AppAssetBundle::shared() : nullptr;
    _loading = QtConcurrent::run([bundle, path]() -> std::optional<QList<DesktopDailyQuote>> {
        try {
            return readDailyQuotes(bundle, path);
        } catch (...) {
            // The fallback stays for the strip's whole life.
            return std::nullopt;
        }
    });
    _loading.then(this, [this](const std::optional<QList<DesktopDailyQuote>> &) { _takeLoaded(); });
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
    _author->setStyleSheet(QStringLiteral("color: %1;").arg(faint.name(QColor::HexArgb)));
}

void DesktopDailyQuoteStrip::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _takeLoaded();
}

void DesktopDailyQuoteStrip::_takeLoaded() {
    if (_loadFinished) return;
    // Runs the read here when the worker has not started it yet.
    _loading.waitForFinished();
    _quotes = _loading.result();
    _loadFinished = true;
    _rebuild();
}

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
    _shown = _quotes ? DesktopDailyQuotes::forDay(*_quotes, _clock->nowLocal()) : DesktopDailyQuotes::fallback();
    static_cast<DesktopElidedLabel *>(_text)->setFullText(QStringLiteral("“") + _shown.text + QStringLiteral("”"));
    _text->setAccessibleName(_shown.text);
    _author->setText(QStringLiteral("— ") + _shown.author);
    _author->setToolTip(sharedPlainToolTip(_shown.source));
    _author->setAccessibleName(_shown.author);
}

} // namespace inkvale
