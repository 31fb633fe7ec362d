/*
 * Puts a switch in front of a file-backed preferences store: while it is on, value and keys throw
 * an AppException, but writes, removals and sync still reach the file.
 */
#pragma once

#include "app/platform/app_preferences.h"
#include "shared/domain/app_exception.h"

namespace inkvale::test {

// The preferences INI file, able to fail every read as a broken store does.
class BreakablePreferences final : public AppPreferences {
public:
    explicit BreakablePreferences(const QString &path) : _file(path) {}
    std::optional<QVariant> value(const QString &key) const override {
        _check();
        return _file.value(key);
    }
    void setValue(const QString &key, const QVariant &value) override { _file.setValue(key, value); }
    void remove(const QString &key) override { _file.remove(key); }
    QStringList keys() const override {
        _check();
        return _file.keys();
    }
    void sync() override { _file.sync(); }
    // Read again at each call, so a test can turn failures on or off for a store already handed to
    // its user.
    bool broken = false;

private:
    void _check() const {
        if (broken) throw AppException(QStringLiteral("preferences_unreadable"), QStringLiteral("The preferences file cannot be read"));
    }
    FileAppPreferences _file;
};

} // namespace inkvale::test
