#pragma once

#include "features/wallet/domain/wallet_records.h"

#include <QString>

#include <optional>

namespace inkvale::wallet_view {

// The name credit amounts are shown under: the catalogue's own word for the usual names
// ("积分", "砚点", "credits", "points", or none), else the server's name as it came.
QString displayCurrencyName(const QString &currencyName);
// The balance's health in words.
QString balanceStatus(const WalletBalance &balance);
// The capabilities worth listing, in server order (the chapter parser is never shown).
QList<CreditCapability> listedCapabilities(const QList<CreditCapability> &capabilities);
// The catalogue's text for the label key, else the server's label.
QString capabilityTitle(const CreditCapability &capability);
// How the capability is charged.
QString capabilityDescription(const CreditCapability &capability);

// Whether the server has entries after this page.
bool ledgerHasMore(const WalletLedgerPage &page);
// The catalogue's label of a known source.
std::optional<QString> ledgerSourceLabel(const QString &source);
// The source's label (or the raw source) and the direction word.
QString ledgerTitle(const WalletLedgerItem &item);
// The note line: the template's text, else a server note for Chinese readers, else (for a
// source without a label) the unknown-source line; nothing otherwise.
std::optional<QString> ledgerNoteLine(const WalletLedgerItem &item, const QString &languageCode);
// "+" or "-" and the amount.
QString ledgerAmount(const WalletLedgerItem &item);

} // namespace inkvale::wallet_view
