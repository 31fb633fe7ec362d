#include "app/platform/app_preferences.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_paths.h"
#include "shared/domain/app_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace inkvale {

std::optional<QString> AppPreferences::getString(const QString &key) const {
    const auto v = value(key);
    if (!v || v->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v->toString();
}

std::optional<bool> AppPreferences::getBool(const QString &key) const {
    const auto v = value(key);
    if (!v || v->typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return v->toBool();
}

std::optional<qint64> AppPreferences::getInt(const QString &key) const {
    const auto v = value(key);
    if (!v) {
        return std::nullopt;
    }
    switch (v->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v->toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<double> AppPreferences::getDouble(const QString &key) const {
    const auto v = value(key);
    if (!v) {
        return std::nullopt;
    }
    switch (v->typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v->toDouble();
    default:
        return std::nullopt;
    }
}

namespace {
std::shared_ptr<AppPreferences> &sharedSlot() {
    static std::shared_ptr<AppPreferences> slot;
    return slot;
}
} // namespace

std::shared_ptr<AppPreferences> AppPreferences::shared() {
    auto &slot = sharedSlot();
    if (!slot) {
        slot = std::make_shared<FileAppPreferences>(AppPaths::preferencesDirectory() +
                                                    QStringLiteral("/preferences.ini"));
    }
    return slot;
}

void AppPreferences::setShared(std::shared_ptr<AppPreferences> preferences) { sharedSlot() = std::move(preferences); }

std::shared_ptr<AppPreferences> AppPreferences::of(const AppServiceRegistry &services) {
    return services.contains<AppPreferences>() ? services.get<AppPreferences>() : shared();
}

// QSettings' INI form reads every value back as text, so each value is stored with its type.
FileAppPreferences::FileAppPreferences(const QString &filePath) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

FileAppPreferences::~FileAppPreferences() = default;

namespace {
// Keys may hold "/" or "\" which QSettings treats as groups; percent-encode them.
QString encodeKey(const QString &key) {
    return QString::fromLatin1(key.toUtf8().toPercentEncoding(".-_~"));
}
QString decodeKey(const QString &stored) {
    // Most keys hold nothing escaped: they come back as they are, without three conversions
    // each (the statistics read every key of the file on each load).
    const bool plain = std::all_of(stored.cbegin(), stored.cend(),
                                   [](QChar c) { return c.unicode() < 0x80 && c != QLatin1Char('%'); });
    if (plain) return stored;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toLatin1()));
}
} // namespace

std::optional<QVariant> FileAppPreferences::value(const QString &key) const {
    const QVariant stored = _settings->value(encodeKey(key));
    if (!stored.isValid()) {
        return std::nullopt;
    }
    const QVariantList pair = stored.toList();
    if (pair.size() != 2) {
        return std::nullopt;
    }
    const QString type = pair.at(0).toString();
    const QVariant raw = pair.at(1);
    if (type == QLatin1String("s")) return raw.toString();
    if (type == QLatin1String("b")) return raw.toString() == QLatin1String("true");
    if (type == QLatin1String("i")) return raw.toString().toLongLong();
    if (type == QLatin1String("d")) return raw.toString().toDouble();
    if (type == QLatin1String("l")) return raw.toStringList();
    return std::nullopt;
}

void FileAppPreferences::setValue(const QString &key, const QVariant &value) {
    QString type;
    QVariant raw;
    switch (value.typeId()) {
    case QMetaType::Bool:
        type = QStringLiteral("b");
        raw = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        type = QStringLiteral("i");
        raw = QString::number(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        type = QStringLiteral("d");
        raw = QString::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QStringList:
        type = QStringLiteral("l");
        raw = value.toStringList();
        break;
    default:
        type = QStringLiteral("s");
        raw = value.toString();
        break;
    }
    _clearStaleLock();
    _settings->setValue(encodeKey(key), QVariantList{type, raw});
    _settings->sync();
}

void FileAppPreferences::remove(const QString &key) {
    _clearStaleLock();
    _settings->remove(encodeKey(key));
    _settings->sync();
}

void FileAppPreferences::sync() {
    _settings->sync();
    switch (_settings->status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw AppException(QStringLiteral("preferences_sync_failed"),
                           QStringLiteral("The preferences file cannot be written: ") + _settings->fileName());
    case QSettings::FormatError:
        throw AppException(QStringLiteral("preferences_sync_failed"),
                           QStringLiteral("The preferences file is damaged: ") + _settings->fileName());
    }
}

// QSettings takes "<file>.lock" for every write and waits for it on this (the UI) thread. A
// lock that names no live process other than this one is a leftover of a run that died while
// writing: one that died between creating the lock and writing its owner into it leaves an
// empty file, which the lock would only call stale after 30 seconds of a frozen window. Such
// a lock is removed before the write; one held by another live process is waited for as
// usual (it holds it for the moment of one write).
void FileAppPreferences::_clearStaleLock() const {
    const QString lockPath = _settings->fileName() + QStringLiteral(".lock");
    QFile lock(lockPath);
    if (!lock.exists() || !lock.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = lock.read(4096).split('\n');
    lock.close();
    bool isNumber = false;
    const qint64 pid = lines.isEmpty() ? 0 : lines.first().trimmed().toLongLong(&isNumber);
    const QString host = lines.size() > 2 ? QString::fromUtf8(lines.at(2).trimmed()) : QString();
    if (isNumber && pid > 0 && pid != QCoreApplication::applicationPid()) {
        if (!host.isEmpty() && host != QSysInfo::machineHostName()) return;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) return;
    }
    QFile::remove(lockPath);
}

QStringList FileAppPreferences::keys() const {
    QStringList result;
    for (const QString &stored : _settings->allKeys()) {
        result << decodeKey(stored);
    }
    return result;
}

std::optional<QVariant> MemoryAppPreferences::value(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void MemoryAppPreferences::setValue(const QString &key, const QVariant &value) { _values.insert(key, value); }

void MemoryAppPreferences::remove(const QString &key) { _values.remove(key); }

QStringList MemoryAppPreferences::keys() const { return _values.keys(); }

} // namespace inkvale
