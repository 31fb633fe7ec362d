#include "l10n/inkvale_asset_loader.h"

#include "shared/domain/app_exception.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace inkvale {

const QString *MessageTable::find(const QString &key) const {
    if (const auto it = topLevel.constFind(key); it != topLevel.constEnd()) {
        return &it.value();
    }
    if (key.contains(QLatin1Char('.'))) {
        if (const auto it = nested.constFind(key); it != nested.constEnd()) {
            return &it.value();
        }
    }
    return nullptr;
}

InkvaleAssetLoader::InkvaleAssetLoader(std::shared_ptr<AppAssetBundle> bundle) : _bundle(std::move(bundle)) {}

QString InkvaleAssetLoader::_localePath(const QString &locale) {
    QString tag = locale;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return QStringLiteral("assets/l10n/") + tag + QStringLiteral(".json");
}

namespace {
// Reads the table straight into its hashes, without building a document first: the table is
// decoded while the application starts. Strings directly in the top-level object are
// top-level texts; strings in nested objects go under their dotted path; arrays and other
// values are skipped.
class MessageTableReader : public nlohmann::json_sax<nlohmann::json> {
public:
    MessageTable table;
    std::optional<QString> error;

    bool null() override { return _scalar(); }
    bool boolean(bool) override { return _scalar(); }
    bool number_integer(number_integer_t) override { return _scalar(); }
    bool number_unsigned(number_unsigned_t) override { return _scalar(); }
    bool number_float(number_float_t, const string_t &) override { return _scalar(); }
    bool binary(binary_t &) override { return _scalar(); }

    bool string(string_t &value) override {
        if (!_scalar()) return false;
        if (_arrayDepth > 0) return true;
        QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        if (_objects.size() == 1) {
            table.topLevel.insert(_key, std::move(text));
        } else {
            table.nested.insert(_objects.back() + QLatin1Char('.') + _key, std::move(text));
        }
        return true;
    }

    bool key(string_t &name) override {
        _key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        return true;
    }

    bool start_object(std::size_t) override {
        if (_depth++ == 0) {
            _objects.push_back(QString());
        } else if (_arrayDepth == 0) {
            // The dotted path of this object, under which its strings are kept.
            _objects.push_back(_objects.size() == 1 ? _key : _objects.back() + QLatin1Char('.') + _key);
        } else {
            ++_arrayDepth;
        }
        return true;
    }

    bool end_object() override {
        --_depth;
        if (_arrayDepth > 0) {
            --_arrayDepth;
        } else {
            _objects.pop_back();
        }
        return true;
    }

    bool start_array(std::size_t) override {
        if (_depth++ == 0) return _notAnObject();
        ++_arrayDepth;
        return true;
    }

    bool end_array() override {
        --_depth;
        --_arrayDepth;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &failure) override {
        error = QStringLiteral("Message table is not JSON: ") + QString::fromUtf8(failure.what());
        return false;
    }

private:
    bool _scalar() { return _depth > 0 || _notAnObject(); }
    bool _notAnObject() {
        error = QStringLiteral("Message table must be a JSON object");
        return false;
    }

    int _depth = 0;
    // Arrays and the containers inside them, whose strings are not texts.
    int _arrayDepth = 0;
    QList<QString> _objects;
    QString _key;
};
} // namespace

MessageTable InkvaleAssetLoader::decode(const QByteArray &json) {
    MessageTableReader reader;
    // About one text per 48 bytes of a shipped table: the hash is not rehashed while it fills.
    reader.table.topLevel.reserve(json.size() / 48);
    const bool read = nlohmann::json::sax_parse(json.constData(), json.constData() + json.size(), &reader);
    if (!read || reader.error) {
        throw AppException(QStringLiteral("message_table_invalid"),
                           reader.error.value_or(QStringLiteral("Message table is not JSON")));
    }
    return std::move(reader.table);
}

MessageTable InkvaleAssetLoader::read(const QString &locale) const { return decode(_bundle->load(_localePath(locale))); }

QCoro::Task<MessageTable> InkvaleAssetLoader::load(const QString &, const QString &locale) const {
    co_return read(locale);
}

} // namespace inkvale
