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
        std::rethrow_exception(error);
    } catch (const WritingHandoffRemoteException &refused) {
        return appText(MessageKeys::handoffServiceRefused,
                       {{QStringLiteral("code"), refused.code()}, {QStringLiteral("status"), QString::number(refused.status())}});
    } catch (const TimeoutException &) {
        return appText(MessageKeys::handoffTimedOut);
    } catch (const CloudBackupRemoteException &remote) {
        text = remote.toString();
    } catch (const AppException &app) {
        text = app.message().isEmpty() ? app.code() : app.message();
    } catch (const std::exception &other) {
        text = QString::fromUtf8(other.what());
    } catch (...) {
        text = describeException(error);
    }
    const QString prefix = QStringLiteral("Bad state: ");
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0) text.remove(at, prefix.size());
    return text;
}

} // namespace inkvale
