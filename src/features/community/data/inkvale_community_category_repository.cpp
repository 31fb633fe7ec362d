#include "features/community/data/inkvale_community_category_repository.h"

#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/domain/text_rules.h"

#include <exception>

namespace inkvale {

namespace {

// The object entries under "data"; null or absent is none, any other value fails.
QList<Json> categoryDataEntries(const Json &answer) {
    QList<Json> entries;
    if (!answer.is_object()) return entries;
    const auto data = answer.find("data");
    if (data == answer.end() || data->is_null()) return entries;
    if (!data->is_array()) throw MalformedResponseError(QStringLiteral("Invalid category list: data"));
    for (const Json &entry : *data) {
        if (entry.is_object()) entries.append(entry);
    }
    return entries;
}

// The id of the first taxonomy whose title is one of these. That entry decides, unless its id
// is neither an integer nor text: a text that is no integer gives no id at all.
std::optional<qint64> categoryTaxonomyId(const QList<Json> &taxonomies, const QStringList &titles) {
    for (const Json &taxonomy : taxonomies) {
        const auto title = taxonomy.find("title");
        QString text;
        if (title != taxonomy.end() && !title->is_null()) {
            if (!title->is_string()) throw MalformedResponseError(QStringLiteral("Invalid taxonomy title."));
            text = TextRules::trim(QString::fromStdString(title->get<std::string>()));
        }
        if (!titles.contains(text)) continue;
        const auto id = taxonomy.find("id");
        if (id == taxonomy.end()) continue;
        if (id->is_number_integer()) return id->get<qint64>();
        if (id->is_string()) {
            bool ok = false;
            const qint64 parsed = TextRules::trim(QString::fromStdString(id->get<std::string>())).toLongLong(&ok);
            if (ok) return parsed;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The accepted titles of the two taxonomies, compared after trimming.
const QStringList &categoryNovelTitles() {
    static const QStringList titles = {QStringLiteral("墨汀分类·小说"), QStringLiteral("分类·小说")};
    return titles;
}

const QStringList &categoryEbookTitles() {
    static const QStringList titles = {QStringLiteral("墨汀分类·电子书"), QStringLiteral("分类·电子书")};
    return titles;
}

QList<CommunityCategoryOption> categoryTermOptions(const Json &answer, CommunityCategoryGroup group) {
    QList<CommunityCategoryOption> options;
    for (const Json &term : categoryDataEntries(answer)) {
        CommunityCategoryOption option = CommunityCategoryOption::fromTermJson(term, group);
        if (!option.name.isEmpty()) options.append(std::move(option));
    }
    return options;
}

QList<CommunityCategoryOption> categoryReadTerms(const Json &answer, CommunityCategoryGroup group) {
    try {
        return categoryTermOptions(answer, group);
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable category terms: ") + QString::fromUtf8(error.what()));
    }
}

// The novel and the e-book taxonomy ids of a "/taxonomy" answer.
std::pair<std::optional<qint64>, std::optional<qint64>> categoryTaxonomyIds(const Json &answer) {
    try {
        const QList<Json> entries = categoryDataEntries(answer);
        return {categoryTaxonomyId(entries, categoryNovelTitles()), categoryTaxonomyId(entries, categoryEbookTitles())};
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable taxonomy list: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<Json> categoryTerms(InkvaleSocialClient &client, qint64 taxonomyId) {
    return client.getJson(QStringLiteral("/term"), {{QStringLiteral("tid"), taxonomyId}, {QStringLiteral("limit"), 50}});
}

} // namespace

InkvaleCommunityCategoryRepository::InkvaleCommunityCategoryRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

QCoro::Task<QList<CommunityCategoryOption>> InkvaleCommunityCategoryRepository::fetchCategories() {
    const SocialQuery query = {{QStringLiteral("limit"), 50}};
    const Json taxonomies = co_await _client->getJson(QStringLiteral("/taxonomy"), query);
    const std::pair<std::optional<qint64>, std::optional<qint64>> ids = categoryTaxonomyIds(taxonomies);
    // Both requests are under way before either is awaited; each is awaited even when the
    // other failed, so no answer outlives the fetch.
    std::optional<QCoro::Task<Json>> novel;
    std::optional<QCoro::Task<Json>> ebook;
    if (ids.first) novel.emplace(categoryTerms(*_client, *ids.first));
    if (ids.second) ebook.emplace(categoryTerms(*_client, *ids.second));
    QList<CommunityCategoryOption> options;
    std::exception_ptr failure;
    if (novel) {
        try {
            options += categoryReadTerms(co_await std::move(*novel), CommunityCategoryGroup::novel);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (ebook) {
        try {
            options += categoryReadTerms(co_await std::move(*ebook), CommunityCategoryGroup::ebook);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return options;
}

} // namespace inkvale
