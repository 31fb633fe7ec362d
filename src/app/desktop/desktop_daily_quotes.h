#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

class AppClock;
class AppTimerHandle;

// One quotation about reading and writing.
struct DesktopDailyQuote {
    QString text;
    QString author;
    QString source; // shown as the author's tooltip

    // Fails when "text", "author", "source" or "category" is missing or not a string.
    static DesktopDailyQuote fromJson(const nlohmann::ordered_json &json);
    // At most 50 code points of text; text, author and source not blank.
    bool isValid() const;

    bool operator==(const DesktopDailyQuote &) const = default;
};

class DesktopDailyQuotes {
public:
    static constexpr int requiredCount = 365;
    static constexpr int maximumTextCodePoints = 50;
    static constexpr QLatin1StringView assetPath{"assets/content/desktop_daily_quotes.json"};
    // The same days in English, for an English interface.
    static constexpr QLatin1StringView englishAssetPath{"assets/content/desktop_daily_quotes_en.json"};
    static constexpr QLatin1StringView formatMessage{
        "Daily quotations must contain 365 sourced entries under 50 characters."};

    // Whether the strip shows English: an English interface; any other shows Chinese.
    static bool usesEnglish();
    // Reads and checks the quotation file (the interface language's asset, or a file at
    // `path`); fails with a format error unless it holds exactly 365 valid entries.
    static QCoro::Task<QList<DesktopDailyQuote>> load(QString path = {});
    static QCoro::Task<QList<DesktopDailyQuote>> load(QString path, bool english);
    static QList<DesktopDailyQuote> parse(const QByteArray &bytes);
    // The entry of the day's local calendar date: day of the year (from 0) modulo the count.
    static DesktopDailyQuote forDay(const QList<DesktopDailyQuote> &quotes, const QDateTime &day);
    // Shown while the file is loading or when it could not be used, in the interface language.
    static DesktopDailyQuote fallback();
    static DesktopDailyQuote fallback(bool english);
};

// A thin strip with the quotation of the day; it switches by itself 200 ms after local
// midnight, and to the other language's quotations when the interface language changes.
class DesktopDailyQuoteStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 midnightDelayMs = 200;

    // Absent: the system clock and the shipped file.
    explicit DesktopDailyQuoteStrip(std::shared_ptr<AppClock> clock = nullptr, QString path = {},
                                    QWidget *parent = nullptr);
    ~DesktopDailyQuoteStrip() override;

    DesktopDailyQuote shownQuote() const { return _shown; }
    // The current language's quotations once loaded; none while loading or after a failure.
    const std::optional<QList<DesktopDailyQuote>> &quotes() const { return _quotes; }
    bool loadFinished() const { return _loadFinished; }
    bool showsEnglish() const { return _english; }
    QLabel *textLabel() const { return _text; }
    QLabel *authorLabel() const { return _author; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _applyColors();
    void _startLoading();
    void _takeLoaded();
    void _followLanguage();
    void _scheduleNextDay();
    void _rebuild();

    std::shared_ptr<AppClock> _clock;
    std::unique_ptr<AppTimerHandle> _timer;
    QString _path;
    bool _english = false;
    // Each language's file is read once; a finished read is kept for a switch back.
    int _loadGeneration = 0;
    QHash<bool, std::optional<QList<DesktopDailyQuote>>> _finishedLoads;
    QFuture<std::optional<QList<DesktopDailyQuote>>> _loading;
    std::optional<QList<DesktopDailyQuote>> _quotes;
    bool _loadFinished = false;
    DesktopDailyQuote _shown;
    QLabel *_text = nullptr;
    QLabel *_author = nullptr;
};

} // namespace inkvale
