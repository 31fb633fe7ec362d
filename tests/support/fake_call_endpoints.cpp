/*
 * Registers the endpoints for calls, publisher organizations, call administration and the actor
 * context as lambdas that read and change one FakeCallModel in place, so a write shows in the next
 * read. Small helpers turn the query and the JSON body into optional values, which makes a
 * malformed value count as an absent one. Handlers check the account first, then the target, then
 * the body, and change the model last. The lambdas hold references to the back end and the model,
 * which must both outlive them. The "/term" handler wraps the one registered earlier, so that one
 * must be installed before this code runs.
 */
#include "fake_back_end.h"

#include "shared/domain/text_rules.h"

#include <QDateTime>

#include <algorithm>
#include <variant>

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

// UTC with milliseconds and a closing "Z", so the times sort as text.
QString fakeNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Only the first value of a repeated parameter counts. Text that is not a whole number, such as
// "abc" or "1.5", and a number too large for 64 bits give nothing, so the caller's default
// applies.
std::optional<qint64> queryNumber(const FakeRequest &request, const char *key) {
    const QStringList values = request.queryValues(QLatin1String(key));
    if (values.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 number = values.constFirst().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// One page of `items`: "page" from 1, "pageSize" at most 100.
Json pageOf(const QList<Json> &items, const FakeRequest &request) {
    // Zero and negative pages become page 1.
    const qint64 page = std::max<qint64>(1, queryNumber(request, "page").value_or(1));
    // Absent gives 20, 0 gives 1 and 500 gives 100.
    const qint64 pageSize = std::clamp<qint64>(queryNumber(request, "pageSize").value_or(20), 1, 100);
    Json list = Json::array();
    // With 45 items and pages of 20, page 3 covers the indexes 40 to 44, and page 4 starts at 60
    // and stays empty.
    for (qint64 index = (page - 1) * pageSize; index < items.size() && index < page * pageSize; ++index) {
        list.push_back(items.at(index));
    }
    // The total counts all items before paging, and the page and size are the corrected ones, not
    // those the client sent.
    return Json{{"items", std::move(list)}, {"total", items.size()}, {"page", page}, {"pageSize", pageSize}};
}

// Gives an empty object when the body is absent or not an object, so callers can use contains()
// and value() unchecked. The reference points into the request or to the static object, so it must
// not outlive the request.
const Json &bodyOf(const FakeRequest &request) {
    static const Json empty = Json::object();
    return request.json && request.json->is_object() ? *request.json : empty;
}

// Null and other types give nothing, which lets one call serve both for clearing a member and for
// ignoring a wrong type.
std::optional<QString> textValue(const Json &value) {
    return value.is_string() ? std::optional<QString>(json::toQString(value.get<std::string>())) : std::nullopt;
}

// Needs a JSON integer: 3000 passes, while 3000.0 and "3000" give nothing.
std::optional<qint64> integerValue(const Json &value) {
    return value.is_number_integer() ? std::optional<qint64>(value.get<qint64>()) : std::nullopt;
}

// Applies the members of a call body that are present: null clears, a value sets, an absent
// member keeps what is stored.
void applyDraft(FakeCall &call, const Json &body) {
    // The body is const, and operator[] on a const object requires the key to exist, so each read
    // below is guarded by this test.
    const auto has = [&body](const char *key) { return body.contains(key); };
    // Title and summary are plain strings, so null or a wrong type leaves them empty, and
    // callIsValid() then refuses the call.
    if (has("title")) call.title = textValue(body["title"]).value_or(QString());
    if (has("summary")) call.summary = textValue(body["summary"]).value_or(QString());
    if (has("content")) call.content = textValue(body["content"]);
    if (has("genres")) {
        // The list is replaced as a whole, not merged. Anything but an array leaves it empty, and
        // entries that are not strings are skipped: ["a", 3] stores just "a".
        call.genres.clear();
        if (body["genres"].is_array()) {
            for (const Json &genre : body["genres"]) {
                if (genre.is_string()) call.genres << json::toQString(genre.get<std::string>());
            }
        }
    }
    // From here on a value of the wrong type clears like null does: "minWordCount": "5000" removes
    // the stored count.
    if (has("minWordCount")) call.minWordCount = integerValue(body["minWordCount"]);
    if (has("maxWordCount")) call.maxWordCount = integerValue(body["maxWordCount"]);
    if (has("compensationKind")) call.compensationKind = textValue(body["compensationKind"]);
    if (has("contractKind")) call.contractKind = textValue(body["contractKind"]);
    if (has("extraNote")) call.extraNote = textValue(body["extraNote"]);
    if (has("deadline")) call.deadline = textValue(body["deadline"]);
}

// Run on the call after the draft is applied, not on the body, so an update that sends just a
// deadline passes on the stored title and summary.
bool callIsValid(const FakeCall &call) { return !TextRules::isBlank(call.title) && !TextRules::isBlank(call.summary); }

// A call of the list filter: source, any of the genres, the kinds, and word counts that overlap.
bool callMatches(const FakeCall &call, const FakeRequest &request) {
    // An absent parameter reads as empty text, so "source=" and no source at all both mean no
    // filter.
    const auto value = [&request](const char *key) { return request.queryValues(QLatin1String(key)).value(0); };
    // Archived calls are hidden from the public list whatever the filter says. Closed ones stay in
    // it.
    if (call.status == QLatin1String("archived")) return false;
    if (!value("source").isEmpty() && call.source != value("source")) return false;
    if (!value("genres").isEmpty()) {
        const QStringList wanted = value("genres").split(QLatin1Char(','), Qt::SkipEmptyParts);
        // One shared genre is enough: "genres=a,b" keeps a call that has just "b".
        if (std::none_of(wanted.begin(), wanted.end(), [&call](const QString &genre) { return call.genres.contains(genre); })) {
            return false;
        }
    }
    // A call that names no kind differs from any wanted value, so it drops out as soon as this
    // filter is set.
    if (!value("compensationKind").isEmpty() && call.compensationKind != value("compensationKind")) return false;
    if (!value("contractKind").isEmpty() && call.contractKind != value("contractKind")) return false;
    const std::optional<qint64> least = queryNumber(request, "minWordCount");
    const std::optional<qint64> most = queryNumber(request, "maxWordCount");
    // An open end never excludes a call. For a call of 3000 to 5000 words, a wanted minimum of
    // 4000 keeps it and one of 6000 drops it, as 5000 is below 6000.
    if (least && call.maxWordCount && *call.maxWordCount < *least) return false;
    if (most && call.minWordCount && *call.minWordCount > *most) return false;
    return true;
}

// The shared lambdas below are copied into the handlers and so live on after this function
// returns. What they capture by reference belongs to the back end or is the model.
void installCallEndpoints(FakeBackEnd &backEnd, FakeCallModel &model) {
    FakeAccountModel &accounts = backEnd.accounts();
    // The viewer of a public read: the bearer's account, or nobody.
    const auto viewer = [&backEnd](const FakeRequest &request) { return backEnd.authenticate(request); };
    // Filters before paging, so the total counts just the calls that pass `keep`. The user may be
    // null for a guest and is handed to callJson() as the viewer.
    const auto list = [&model, &accounts](const FakeRequest &request, const FakeUser *user, const auto &keep) {
        QList<Json> items;
        for (const FakeCall &call : model.calls) {
            if (keep(call)) items << model.callJson(call, user, accounts);
        }
        return FakeBackEnd::json(pageOf(items, request));
    };
    const auto itemReply = [&model, &accounts](const FakeCall &call, const FakeUser *user) {
        return FakeBackEnd::json({{"item", model.callJson(call, user, accounts)}});
    };
    const auto notFound = [] { return FakeBackEnd::error(404, QStringLiteral("call_not_found"), QStringLiteral("Call not found.")); };

    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call"), [=](FakeRequest &request) {
        return list(request, viewer(request), [&request](const FakeCall &call) { return callMatches(call, request); });
    });
    // The fixed paths come before "/social/call/{id}", which would take them otherwise.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/dictionary"),
                   [&model](FakeRequest &) { return FakeBackEnd::json(model.dictionary); });
    // Lists by owner alone, so the owner's archived calls appear here although the public list
    // hides them.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/mine"), [=](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        if (!user) return FakeBackEnd::unauthorized();
        return list(request, user, [user](const FakeCall &call) { return call.ownerId == user->id; });
    });
    // The favourites may belong to anyone and, as in the list above, may be archived.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/favorites"), [=](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        if (!user) return FakeBackEnd::unauthorized();
        return list(request, user, [user](const FakeCall &call) { return call.favoritedBy.contains(user->id); });
    });
    // Needs no account and looks at no status, so an archived call can still be read by its id.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/{id}"), [=, &model](FakeRequest &request) {
        const FakeCall *call = model.call(request.params.value(QStringLiteral("id")));
        return call ? itemReply(*call, viewer(request)) : notFound();
    });
    // The call is built apart from the model and stored only once it is valid, so a refused body
    // adds nothing to the list.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/call"), [=, &model](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        if (!user) return FakeBackEnd::unauthorized();
        FakeCall call;
        call.id = model.nextId(QStringLiteral("call"));
        call.ownerId = user->id;
        call.publisherName = user->nickname;
        applyDraft(call, bodyOf(request));
        if (!callIsValid(call)) return FakeBackEnd::error(400, QStringLiteral("call_invalid"), QStringLiteral("Title and summary are required."));
        // Put at the front, so new calls come first on page 1.
        model.calls.prepend(call);
        return itemReply(model.calls.constFirst(), user);
    });

    // The owner's writes: the account, then the call, then its owner.
    using Owned = std::variant<FakeCall *, Reply>;
    // The order of the checks fixes the answer: 401 without an account, 404 for an unknown id, 403
    // for someone else's call. On success the pointer leads into model.calls and holds only until
    // that list changes.
    const auto owned = [=, &model](const FakeRequest &request, const FakeUser *user) -> Owned {
        if (!user) return FakeBackEnd::unauthorized();
        FakeCall *call = model.call(request.params.value(QStringLiteral("id")));
        if (!call) return notFound();
        if (call->ownerId != user->id) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        return call;
    };
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/social/call/{id}"), [=](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        Owned target = owned(request, user);
        // get_if gives null when the variant holds the call, so after this line std::get for the
        // pointer can't throw.
        if (Reply *refusal = std::get_if<Reply>(&target)) return *refusal;
        FakeCall &call = *std::get<FakeCall *>(target);
        // The draft is applied to a copy, so a refused update leaves the stored call as it was,
        // even if some members of the body were fine.
        FakeCall changed = call;
        applyDraft(changed, bodyOf(request));
        if (!callIsValid(changed)) return FakeBackEnd::error(400, QStringLiteral("call_invalid"), QStringLiteral("Title and summary are required."));
        call = changed;
        return itemReply(call, user);
    });
    // Changes the status alone: the call keeps its place in the list, and closing it again gives
    // the same result.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/call/{id}/close"), [=](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        Owned target = owned(request, user);
        if (Reply *refusal = std::get_if<Reply>(&target)) return *refusal;
        FakeCall &call = *std::get<FakeCall *>(target);
        call.status = QStringLiteral("closed");
        return itemReply(call, user);
    });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/social/call/{id}"), [=, &model](FakeRequest &request) {
        Owned target = owned(request, viewer(request));
        if (Reply *refusal = std::get_if<Reply>(&target)) return *refusal;
        // The id is copied out first, because the pointer leads to the very element that removeIf
        // takes away.
        const QString id = std::get<FakeCall *>(target)->id;
        model.calls.removeIf([&id](const FakeCall &call) { return call.id == id; });
        return FakeBackEnd::json({{"ok", true}});
    });
    // Open to any signed-in account, not just the owner. The body states the wanted result instead
    // of toggling it, so repeating a request changes nothing more.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/call/{id}/favorite"), [=, &model](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        if (!user) return FakeBackEnd::unauthorized();
        FakeCall *call = model.call(request.params.value(QStringLiteral("id")));
        if (!call) return notFound();
        const Json favorited = bodyOf(request).value("favorited", Json());
        // Only a true boolean adds the account. False, an absent member or another type removes
        // it.
        if (favorited.is_boolean() && favorited.get<bool>()) call->favoritedBy.insert(user->id);
        else call->favoritedBy.remove(user->id);
        return itemReply(*call, user);
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/call/{id}/report"), [=, &model](FakeRequest &request) {
        const FakeUser *user = viewer(request);
        if (!user) return FakeBackEnd::unauthorized();
        const FakeCall *call = model.call(request.params.value(QStringLiteral("id")));
        if (!call) return notFound();
        // Set by a test to play the rate limit. It is looked at after the account and the call, so
        // 401 and 404 still come first, and a limited report is not recorded.
        if (model.reportRetryAfterSec) {
            return FakeBackEnd::json({{"error", "rate_limited"},
                                      {"message", "Too many reports, try again later."},
                                      {"retryAfterSec", *model.reportRetryAfterSec}},
                                     429);
        }
        const Json &body = bodyOf(request);
        // Each accepted report adds an entry, even from the same account, and the reason stays
        // empty when the body has none.
        model.reports.append({call->id, user->id, body.contains("reasonCode") ? textValue(body["reasonCode"]) : std::nullopt});
        return FakeBackEnd::json({{"ok", true}});
    });
}

// The paths here have four or five segments, so the three-segment "/social/call/{id}" can't take
// them, whichever is registered first.
void installPublisherOrganizationEndpoints(FakeBackEnd &backEnd, FakeCallModel &model) {
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization"),
                   [&backEnd, &model](FakeRequest &request) {
                       const FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       // value() gives a default record for an account that has never submitted,
                       // without storing one.
                       const FakePublisherOrganization record = model.organizations.value(user->id);
                       return FakeBackEnd::json({{"organization", record.organization}, {"draft", record.draft}});
                   });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/call/publisher/organization/submit"),
                   [&backEnd, &model](FakeRequest &request) {
                       const FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       const Json &body = bodyOf(request);
                       // An absent member reads as null and then as empty text, so it is refused
                       // just like a blank one.
                       const QString name = textValue(body.value("name", Json())).value_or(QString());
                       const QString category = textValue(body.value("categoryCode", Json())).value_or(QString());
                       if (TextRules::isBlank(name) || TextRules::isBlank(category)) {
                           return FakeBackEnd::error(400, QStringLiteral("publisher_organization_invalid"),
                                                     QStringLiteral("Name and category are required."));
                       }
                       // The label stays null when no category has that code; the submission is
                       // accepted all the same.
                       Json label = nullptr;
                       for (const Json &option : model.publisherCategories) {
                           if (option.value("name", Json()) == json::toStd(category)) label = option.value("title", Json());
                       }
                       Json organization{{"status", "pending"}, {"name", json::toStd(name)},
                                         {"categoryCode", json::toStd(category)}, {"categoryLabel", label}};
                       // Copied as sent, with null for absent ones, so each of these keys is
                       // present in the stored organization.
                       for (const char *key : {"roleTitle", "contactName", "contactPhone", "contactEmail", "logoUrl", "proofUrl"}) {
                           organization[key] = body.value(key, Json());
                       }
                       // Taken once, so the organization's submittedAt and the request's createdAt
                       // are equal.
                       const QString now = fakeNow();
                       organization["reviewNote"] = nullptr;
                       organization["submittedAt"] = json::toStd(now);
                       organization["verifiedAt"] = nullptr;
                       // operator[] creates the record on the first submission. A later one
                       // replaces the organization as a whole, which puts its status back to
                       // pending, and drops the draft.
                       FakePublisherOrganization &record = model.organizations[user->id];
                       record.organization = organization;
                       record.draft = nullptr;
                       // Earlier requests are kept as history behind the new one.
                       record.requests.prepend(Json{{"id", json::toStd(model.nextId(QStringLiteral("por")))},
                                                    {"status", "pending"},
                                                    {"reason", nullptr},
                                                    {"reviewedAt", nullptr},
                                                    {"createdAt", json::toStd(now)}});
                       return FakeBackEnd::json({{"organization", organization}});
                   });
    // Sends the whole history unpaged, and an empty list for an account that has never submitted.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/call/publisher/organization/requests"),
                   [&backEnd, &model](FakeRequest &request) {
                       const FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       Json items = Json::array();
                       for (const Json &row : model.organizations.value(user->id).requests) items.push_back(row);
                       return FakeBackEnd::json({{"items", std::move(items)}});
                   });
    // The organization categories; every other taxonomy stays with the handler before this one.
    const FakeBackEnd::Handler otherTerms = backEnd.handlerFor(QStringLiteral("GET"), QStringLiteral("/term"));
    // This registration replaces the handler fetched above, so the fetch must come first; done
    // afterwards, otherTerms would be this very handler calling itself.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/term"), [otherTerms, &model](FakeRequest &request) {
        // Compared as text, so "18" matches and "018" goes to the earlier handler.
        if (request.queryValues(QStringLiteral("tid")).value(0) == QLatin1String("18")) {
            return FakeBackEnd::json({{"data", model.publisherCategories}});
        }
        // Empty when nothing had registered "/term" before, and then the other ids get a 404.
        return otherTerms ? otherTerms(request) : FakeBackEnd::error(404, QStringLiteral("not_found"));
    });
}

// Administrators only: 401 without an account, 403 without global community access.
std::optional<Reply> adminRefusal(FakeBackEnd &backEnd, const FakeRequest &request) {
    const FakeUser *user = backEnd.authenticate(request);
    if (!user) return FakeBackEnd::unauthorized();
    // This flag alone decides; isGlobalAdmin and isElder are not looked at.
    if (!user->hasGlobalCommunityAccess) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
    return std::nullopt;
}

// Rows must be JSON objects, as value() throws on anything else. A row without an id compares as
// null and never matches. The pointer holds only until the list changes.
Json *findById(QList<Json> &items, const QString &id) {
    for (Json &item : items) {
        if (item.value("id", Json()) == json::toStd(id)) return &item;
    }
    return nullptr;
}

void installCallAdminEndpoints(FakeBackEnd &backEnd, FakeCallModel &model) {
    // Wraps a handler with the access check, so those registered below contain none of their own.
    // The check runs before any id is looked up: an account without access gets 403 even for an
    // unknown id.
    const auto admin = [&backEnd](const QString &method, const QString &pattern, FakeBackEnd::Handler handler) {
        backEnd.handle(method, pattern, [&backEnd, handler = std::move(handler)](FakeRequest &request) {
            if (std::optional<Reply> refusal = adminRefusal(backEnd, request)) return *refusal;
            return handler(request);
        });
    };
    const auto queueItemNotFound = [] { return FakeBackEnd::error(404, QStringLiteral("queue_item_not_found")); };
    const auto sourceNotFound = [] { return FakeBackEnd::error(404, QStringLiteral("source_not_found")); };

    admin(QStringLiteral("GET"), QStringLiteral("/social/call-admin/queue"),
          [&model](FakeRequest &request) { return FakeBackEnd::json(pageOf(model.queue, request)); });
    admin(QStringLiteral("POST"), QStringLiteral("/social/call-admin/queue/{id}/approve"), [&model, queueItemNotFound](FakeRequest &request) {
        const Json *found = findById(model.queue, request.params.value(QStringLiteral("id")));
        if (!found) return queueItemNotFound();
        // A copy, because the row leaves the queue below while its id and content are still needed
        // for the removal and the reply.
        const Json item = *found;
        // An approved item is listed as a call gathered from its site.
        FakeCall call;
        call.id = model.nextId(QStringLiteral("call"));
        call.source = QStringLiteral("aggregated");
        call.title = textValue(item.value("title", Json())).value_or(QString());
        call.summary = textValue(item.value("summary", Json())).value_or(QString());
        call.externalSiteName = textValue(item.value("sourceName", Json()));
        // Falls back to the site's name, and to empty text when the item names neither.
        call.publisherName = textValue(item.value("publisherName", Json())).value_or(call.externalSiteName.value_or(QString()));
        call.sourceUrl = textValue(item.value("sourceUrl", Json()));
        // The time of approval, not one taken from the item.
        call.fetchedAt = fakeNow();
        // An item without genres reads as an empty array and adds none.
        for (const Json &genre : item.value("genres", Json::array())) {
            if (genre.is_string()) call.genres << json::toQString(genre.get<std::string>());
        }
        call.minWordCount = integerValue(item.value("minWordCount", Json()));
        call.maxWordCount = integerValue(item.value("maxWordCount", Json()));
        call.compensationKind = textValue(item.value("compensationKind", Json()));
        call.contractKind = textValue(item.value("contractKind", Json()));
        call.deadline = textValue(item.value("deadline", Json()));
        model.calls.prepend(call);
        // With the row gone, approving the same id again is answered with 404.
        model.queue.removeIf([&item](const Json &candidate) { return candidate.value("id", Json()) == item.value("id", Json()); });
        return FakeBackEnd::json({{"item", item}});
    });
    admin(QStringLiteral("POST"), QStringLiteral("/social/call-admin/queue/{id}/reject"), [&model, queueItemNotFound](FakeRequest &request) {
        const Json *found = findById(model.queue, request.params.value(QStringLiteral("id")));
        if (!found) return queueItemNotFound();
        Json item = *found;
        model.queue.removeIf([&item](const Json &candidate) { return candidate.value("id", Json()) == item.value("id", Json()); });
        // The note goes only into the copy kept in model.rejected; the reply shows the item as it
        // was queued. Without a note in the body, null is stored.
        Json kept = item;
        kept["rejectionNote"] = bodyOf(request).value("note", Json());
        model.rejected.append(kept);
        return FakeBackEnd::json({{"item", item}});
    });
    admin(QStringLiteral("GET"), QStringLiteral("/social/call-admin/sources"),
          [&model](FakeRequest &request) { return FakeBackEnd::json(pageOf(model.sources, request)); });
    admin(QStringLiteral("POST"), QStringLiteral("/social/call-admin/sources"), [&model](FakeRequest &request) {
        const Json &body = bodyOf(request);
        const QString name = textValue(body.value("name", Json())).value_or(QString());
        const QString prompt = textValue(body.value("instructionPrompt", Json())).value_or(QString());
        const std::optional<qint64> minutes = integerValue(body.value("pollIntervalMinutes", Json()));
        // The test for a missing interval stands before the dereference. 0, -5 and the text "30"
        // are all refused, the last because integerValue() takes numbers only.
        if (TextRules::isBlank(name) || TextRules::isBlank(prompt) || !minutes || *minutes <= 0) {
            return FakeBackEnd::error(400, QStringLiteral("source_invalid"), QStringLiteral("Name, prompt and interval are required."));
        }
        // A new source starts enabled, with no failures and no run. The trust level is taken as
        // sent, or "needs_review" when absent.
        const Json source{{"id", json::toStd(model.nextId(QStringLiteral("src")))},
                          {"name", json::toStd(name)},
                          {"instructionPrompt", json::toStd(prompt)},
                          {"trustLevel", body.value("trustLevel", Json("needs_review"))},
                          {"pollIntervalMinutes", *minutes},
                          {"enabled", true},
                          {"consecutiveFailureCount", 0},
                          {"lastRunAt", nullptr},
                          {"lastErrorMessage", nullptr}};
        model.sources.prepend(source);
        return FakeBackEnd::json({{"item", source}});
    });
    admin(QStringLiteral("PUT"), QStringLiteral("/social/call-admin/sources/{id}"), [&model, sourceNotFound](FakeRequest &request) {
        Json *source = findById(model.sources, request.params.value(QStringLiteral("id")));
        if (!source) return sourceNotFound();
        const Json &body = bodyOf(request);
        // Only these members can be changed; others in the body, such as "id" or "lastRunAt", are
        // ignored. A member that is present is stored as sent, null included.
        for (const char *key : {"name", "instructionPrompt", "trustLevel", "pollIntervalMinutes", "enabled"}) {
            if (body.contains(key)) (*source)[key] = body[key];
        }
        return FakeBackEnd::json({{"item", *source}});
    });
    admin(QStringLiteral("DELETE"), QStringLiteral("/social/call-admin/sources/{id}"), [&model, sourceNotFound](FakeRequest &request) {
        // Held as std::string, the form in which the JSON ids are compared below.
        const std::string id = json::toStd(request.params.value(QStringLiteral("id")));
        if (!findById(model.sources, json::toQString(id))) return sourceNotFound();
        model.sources.removeIf([&id](const Json &source) { return source.value("id", Json()) == id; });
        // The runs go with their source, so model.runs keeps none that points to a deleted one.
        model.runs.removeIf([&id](const Json &run) { return run.value("sourceId", Json()) == id; });
        return FakeBackEnd::json({{"ok", true}});
    });
    // Only records a run: it is stored as "queued" with zero counts, and nothing here moves it on.
    // The "enabled" member is not looked at, so a disabled source can be run too.
    admin(QStringLiteral("POST"), QStringLiteral("/social/call-admin/sources/{id}/run-now"), [&model, sourceNotFound](FakeRequest &request) {
        Json *source = findById(model.sources, request.params.value(QStringLiteral("id")));
        if (!source) return sourceNotFound();
        const QString now = fakeNow();
        const Json run{{"id", json::toStd(model.nextId(QStringLiteral("run")))},
                       {"sourceId", (*source)["id"]},
                       {"status", "queued"},
                       {"candidatesReturned", 0},
                       {"itemsCreated", 0},
                       {"itemsSkipped", 0},
                       {"errorMessage", nullptr},
                       {"startedAt", json::toStd(now)}};
        (*source)["lastRunAt"] = json::toStd(now);
        model.runs.prepend(run);
        return FakeBackEnd::json({{"run", run}});
    });
    admin(QStringLiteral("GET"), QStringLiteral("/social/call-admin/sources/{id}/runs"), [&model, sourceNotFound](FakeRequest &request) {
        const std::string id = json::toStd(request.params.value(QStringLiteral("id")));
        // Keeps an unknown source (404) apart from a known one without runs, which gets an empty
        // page.
        if (!findById(model.sources, json::toQString(id))) return sourceNotFound();
        QList<Json> ofSource;
        for (const Json &run : model.runs) {
            if (run.value("sourceId", Json()) == id) ofSource << run;
        }
        return FakeBackEnd::json(pageOf(ofSource, request));
    });
}

void installActorContextEndpoint(FakeBackEnd &backEnd) {
    // Reports all three flags side by side, so a client can tell which of them an account has;
    // without a valid token there is no actor and the answer is 401.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/actor-context"), [&backEnd](FakeRequest &request) {
        const FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json({{"actor",
                                   {{"userId", json::toStd(user->id)},
                                    {"isGlobalAdmin", user->isGlobalAdmin},
                                    {"isElder", user->isElder},
                                    {"hasGlobalCommunityAccess", user->hasGlobalCommunityAccess}}}});
    });
}

} // namespace

void installFakeCallEndpoints(FakeBackEnd &backEnd, FakeCallModel &model) {
    // Built at install time because the base URL contains the server's port, so the server must
    // exist by then.
    model.filesBaseUrl = backEnd.baseUrl() + QStringLiteral("/upload/files/");
    installCallEndpoints(backEnd, model);
    installPublisherOrganizationEndpoints(backEnd, model);
    installCallAdminEndpoints(backEnd, model);
    installActorContextEndpoint(backEnd);
}

} // namespace inkvale::test
