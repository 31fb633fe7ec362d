#include "l10n/inkvale_asset_loader.h"

#include "shared/domain/app_exception.h"

#include <nlohmann/json.hpp>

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
void flatten(const nlohmann::json &object, const QString &prefix, QHash<QString, QString> &into) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix + QLatin1Char('.') + QString::fromStdString(it.key());
        if (it->is_string()) {
            into.insert(key, QString::fromStdString(it->get<std::string>()));
        } else if (it->is_object()) {
            flatten(*it, key, into);
        }
    }
}
} // namespace

MessageTable InkvaleAssetLoader::decode(const QByteArray &json) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json.constData(), json.constData() + json.size());
    } catch (const nlohmann::json::exception &error) {
        throw AppException(QStringLiteral("message_table_invalid"),
                           QStringLiteral("Message table is not JSON: ") + QString::fromUtf8(error.what()));
    }
    if (!document.is_object()) {
        throw AppException(QStringLiteral("message_table_invalid"),
                           QStringLiteral("Message table must be a JSON object"));
    }
    MessageTable table;
    for (auto it = document.begin(); it != document.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (it->is_string()) {
            table.topLevel.insert(key, QString::fromStdString(it->get<std::string>()));
        } else if (it->is_object()) {
            flatten(*it, key, table.nested);
        }
    }
    return table;
}

QCoro::Task<MessageTable> InkvaleAssetLoader::load(const QString &, const QString &locale) const {
    co_return decode(_bundle->load(_localePath(locale)));
}

} // namespace inkvale
