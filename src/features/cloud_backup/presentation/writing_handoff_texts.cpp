/*
 * Turns a caught exception into the one line of text a hand-off screen shows. Known failures
 * return translated messages straight away, while the rest fall through to the end, where a
 * technical prefix is cut from their own text.
 */
#include "features/cloud_backup/presentation/writing_handoff_texts.h"

#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/cloud_backup/domain/cloud_backup_remote_records.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

QString writingHandoffFailureText(std::exception_ptr error) {
    QString text;
    try {
        // Rethrowing is how the stored exception gets its type back, so `error` must hold one. The
        // first matching handler wins, which is why the specific types stand before the general
        // ones.
        std::rethrow_exception(error);
    } catch (const WritingHandoffRemoteException &refused) {
        return appText(MessageKeys::handoffServiceRefused,
                       {{QStringLiteral("code"), refused.code()}, {QStringLiteral("status"), QString::number(refused.status())}});
    } catch (const TimeoutException &) {
        return appText(MessageKeys::handoffTimedOut);
    } catch (const CloudBackupRemoteException &remote) {
        // The exception's own text names classes and codes; the author reads what it means.
        return appText(remote.status() == 507 ? MessageKeys::cloudSpaceQuotaBlocked : MessageKeys::handoffCloudBackupFailed);
    } catch (const AppException &app) {
        // The network layer's own words ("Operation canceled", "Connection refused") are not
        // written for the author.
        if (app.code() == QLatin1String("network_unavailable")) return appText(MessageKeys::handoffNetworkUnavailable);
        if (app.code() == QLatin1String("handoff_link_unencodable")) return appText(MessageKeys::handoffLinkUnencodable);
        // An exception without a message still shows something: its code.
        text = app.message().isEmpty() ? app.code() : app.message();
    } catch (const std::exception &other) {
        text = QString::fromUtf8(other.what());
    } catch (...) {
        text = describeException(error);
    }
    const QString prefix = QStringLiteral("Bad state: ");
    const qsizetype at = text.indexOf(prefix);
    // The first occurrence is cut wherever it stands: "Bad state: no chapter" becomes "no
    // chapter".
    if (at >= 0) text.remove(at, prefix.size());
    return text;
}

} // namespace inkvale
