#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// The credits of the signed-in account, as the server counts them.
struct WalletBalance {
    double balance = 0;
    double totalIn = 0;
    double totalOut = 0;
    bool overdraftUsed = false;
    QString currencyName = QStringLiteral("砚点");
    double monthSpent = 0;
    // Held for AI actions still running.
    double reserved = 0;

    // Raises AppException when the answer's shape cannot be read.
    static WalletBalance fromJson(const Json &json);
    bool operator==(const WalletBalance &) const = default;
};

enum class WalletLedgerDirection { all, income, expense };
// "" for all, else the member's name.
QString walletLedgerDirectionWire(WalletLedgerDirection direction);

struct WalletLedgerItem {
    QString id;
    QString type = QStringLiteral("debit");
    double amount = 0;
    double balanceAfter = 0;
    QString source = QStringLiteral("unknown");
    std::optional<QString> note;
    std::optional<QString> noteCode;
    std::optional<Json> noteParams;
    QString createdAt;

    // "credit" and "release" come in; every other type goes out.
    bool isCredit() const;
    // Raises AppException ("Missing wallet ledger id.") without a non-empty id.
    static WalletLedgerItem fromJson(const Json &json);
};

struct WalletLedgerPage {
    QList<WalletLedgerItem> items;
    int page = 1;
    int pageSize = 20;
    std::optional<int> total;
};

struct CreditCapability {
    QString id;
    QString label;
    std::optional<QString> labelKey;
    bool enabled = false;
    QString mode = QStringLiteral("per_success");
    int unitPrice = 0;
    std::optional<int> maxReserveUnits;

    // Raises AppException ("Missing credit capability id.") without a non-empty id.
    static CreditCapability fromJson(const Json &json);
};

// The message of a ledger entry's note code and the values of its placeholders.
struct WalletNoteTemplate {
    QString messageKey;
    QHash<QString, QString> params;
    bool operator==(const WalletNoteTemplate &) const = default;
};

// Whether a server note is shown as written: only non-blank notes, only to Chinese readers.
bool showServerWalletNote(const std::optional<QString> &note, const QString &languageCode);
// The template of a known note code with every required parameter present and non-blank.
std::optional<WalletNoteTemplate> walletNoteTemplate(const std::optional<QString> &noteCode,
                                                     const std::optional<Json> &noteParams);

namespace walletjson {

// A non-empty string as it came (not trimmed); anything else is missing.
std::optional<QString> readText(const Json &object, const char *key);
// A number, or a string of digits with an optional sign and fraction; 0 otherwise.
double readNumber(const Json &object, const char *key);
// An integer, a number truncated, or a string of an integer; `fallback` otherwise.
int readInt(const Json &object, const char *key, int fallback = 0);
std::optional<int> readNullableInt(const Json &object, const char *key);
// A map, or the text of one; anything else (blank text, broken JSON) is missing.
std::optional<Json> readNoteParams(const Json &object, const char *key);

} // namespace walletjson

} // namespace inkvale
