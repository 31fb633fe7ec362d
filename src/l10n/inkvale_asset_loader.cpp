#include "l10n/inkvale_asset_loader.h"

#include "shared/domain/app_exception.h"

#include <nlohmann/json.hpp>

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <optional>

namespace inkvale {

std::optional<QString> MessageTable::find(QStringView key) const {
    // Keys are almost always ASCII: those are compared without an allocation.
    QVarLengthArray<char, 128> ascii;
    QByteArray wide;
    for (const QChar c : key) {
        if (c.unicode() >= 0x80) {
            wide = key.toUtf8();
            break;
        }
        ascii.append(char(c.unicode()));
    }
    const std::string_view wanted = wide.isNull() ? std::string_view(ascii.data(), std::size_t(ascii.size()))
                                                  : std::string_view(wide.constData(), std::size_t(wide.size()));
    const auto found = std::lower_bound(_entries.begin(), _entries.end(), wanted,
                                        [this](const Entry &entry, std::string_view k) { return _keyOf(entry) < k; });
    if (found == _entries.end() || _keyOf(*found) != wanted) return std::nullopt;
    return _textOf(*found);
}

QHash<QString, QString> MessageTable::toHash() const {
    QHash<QString, QString> all;
    all.reserve(size());
    for (const Entry &entry : _entries) {
        const std::string_view key = _keyOf(entry);
        all.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), _textOf(entry));
    }
    return all;
}

InkvaleAssetLoader::InkvaleAssetLoader(std::shared_ptr<AppAssetBundle> bundle) : _bundle(std::move(bundle)) {}

QString InkvaleAssetLoader::_localePath(const QString &locale) {
    QString tag = locale;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return QStringLiteral("assets/l10n/") + tag + QStringLiteral(".json");
}

// Reads the table straight into its buffer, without building a document first: the table is
// decoded while the application starts. Strings directly in the top-level object are
// top-level texts; strings in nested objects go under their dotted path; arrays and other
// values are skipped.
class MessageTableReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit MessageTableReader(qsizetype sourceSize) {
        // The texts and keys take a little less than their source.
        _table._data.reserve(sourceSize);
        _read.reserve(std::size_t(sourceSize / 48));
    }

    std::optional<QString> error;

    // The table in key order; of texts under one key the top-level one wins, then the last one read.
    MessageTable take() {
        std::vector<Read> &read = _read;
        // Stable, so of texts under one key the last one read is found last.
        std::stable_sort(read.begin(), read.end(), [this](const Read &a, const Read &b) {
            return _table._keyOf(a.entry) < _table._keyOf(b.entry);
        });
        _table._entries.reserve(read.size());
        for (std::size_t i = 0; i < read.size();) {
            std::size_t end = i + 1;
            while (end < read.size() && _table._keyOf(read[end].entry) == _table._keyOf(read[i].entry)) ++end;
            std::size_t chosen = end - 1;
            for (std::size_t j = end; j-- > i;) {
                if (read[j].topLevel) {
                    chosen = j;
                    break;
                }
            }
            _table._entries.push_back(read[chosen].entry);
            i = end;
        }
        _table._data.squeeze();
        return std::move(_table);
    }

    bool null() override { return _scalar(); }
    bool boolean(bool) override { return _scalar(); }
    bool number_integer(number_integer_t) override { return _scalar(); }
    bool number_unsigned(number_unsigned_t) override { return _scalar(); }
    bool number_float(number_float_t, const string_t &) override { return _scalar(); }
    bool binary(binary_t &) override { return _scalar(); }

    bool string(string_t &value) override {
        if (!_scalar()) return false;
        if (_arrayDepth > 0) return true;
        const bool topLevel = _objects.size() == 1;
        const std::string &path = topLevel ? _key : _objects.back() + '.' + _key;
        QByteArray &data = _table._data;
        // Beyond 4 GB the offsets would wrap: such a table is not a message table.
        if (quint64(data.size()) + path.size() + value.size() > std::numeric_limits<quint32>::max()) {
            error = QStringLiteral("Message table is too large");
            return false;
        }
        const auto at = quint32(data.size());
        data.append(path.data(), qsizetype(path.size()));
        data.append(value.data(), qsizetype(value.size()));
        _read.push_back({{at, quint32(path.size()), quint32(value.size())}, topLevel});
        return true;
    }

    bool key(string_t &name) override {
        _key = name;
        return true;
    }

    bool start_object(std::size_t) override {
        if (_depth++ == 0) {
            _objects.emplace_back();
        } else if (_arrayDepth == 0) {
            // The dotted path of this object, under which its strings are kept.
            _objects.push_back(_objects.size() == 1 ? _key : _objects.back() + '.' + _key);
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

    struct Read {
        MessageTable::Entry entry;
        bool topLevel;
    };

    int _depth = 0;
    // Arrays and the containers inside them, whose strings are not texts.
    int _arrayDepth = 0;
    std::vector<std::string> _objects;
    std::string _key;
    MessageTable _table;
    std::vector<Read> _read;
};

MessageTable InkvaleAssetLoader::decode(const QByteArray &json) {
    MessageTableReader reader(json.size());
    const bool read = nlohmann::json::sax_parse(json.constData(), json.constData() + json.size(), &reader);
    if (!read || reader.error) {
        throw AppException(QStringLiteral("message_table_invalid"),
                           reader.error.value_or(QStringLiteral("Message table is not JSON")));
    }
    return reader.take();
}

MessageTable InkvaleAssetLoader::read(const QString &locale) const { return decode(_bundle->load(_localePath(locale))); }

QCoro::Task<MessageTable> InkvaleAssetLoader::load(const QString &, const QString &locale) const {
    co_return read(locale);
}

} // namespace inkvale
