#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSettings;

namespace inkvale {

class AppServiceRegistry;

// The key-value preferences store: small user-interface state under dotted, versioned keys.
// Values keep their type (text, integer, number, boolean, list of texts).
class AppPreferences {
public:
    virtual ~AppPreferences() = default;

    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    // Makes every value set so far durable; throws an AppException ("preferences_sync_failed")
    // when the store cannot be written. Nothing to do for a store that keeps no file.
    virtual void sync() {}

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    bool containsKey(const QString &key) const { return value(key).has_value(); }

    // The process-wide store the application uses; tests may replace it.
    static std::shared_ptr<AppPreferences> shared();
    static void setShared(std::shared_ptr<AppPreferences> preferences);
    // The store registered with these services, else the process-wide one.
    static std::shared_ptr<AppPreferences> of(const AppServiceRegistry &services);
};

// An INI file in the preferences folder. Keys are stored verbatim, dots included. Every
// change is written at once; a write lock left behind by a run that died is taken over.
class FileAppPreferences final : public AppPreferences {
public:
    explicit FileAppPreferences(const QString &filePath);
    ~FileAppPreferences() override;

    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    void sync() override;

private:
    void _clearStaleLock() const;

    std::unique_ptr<QSettings> _settings;
};

class MemoryAppPreferences final : public AppPreferences {
public:
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

private:
    QVariantMap _values;
};

} // namespace inkvale
