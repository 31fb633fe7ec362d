/*
 * Reads the vocabulary answer into three text lists and a list of word count buckets, each bucket
 * built by its own reader from one array element.
 */
#include "features/call_for_works/domain/call_dictionary.h"

#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

CallWordCountBucket CallWordCountBucket::fromJson(const Json &json) {
    // A missing bound stays unset instead of becoming 0, so a bucket can be open at either end.
    return {socialjson::readText(json, "label").value_or(QString()), socialjson::readInteger(json, "minWordCount"),
            socialjson::readInteger(json, "maxWordCount")};
}

CallDictionary CallDictionary::fromJson(const Json &json) {
    CallDictionary dictionary;
    dictionary.genres = socialjson::readTextList(json, "genres");
    dictionary.compensationKinds = socialjson::readTextList(json, "compensationKinds");
    dictionary.contractKinds = socialjson::readTextList(json, "contractKinds");
    if (json.is_object()) {
        // The test against end() has to come before the iterator is used; a missing or non-array
        // member leaves the bucket list empty.
        if (const auto buckets = json.find("wordCountBuckets"); buckets != json.end() && buckets->is_array()) {
            for (const Json &element : *buckets) {
                if (element.is_object()) dictionary.wordCountBuckets.append(CallWordCountBucket::fromJson(element));
            }
        }
    }
    return dictionary;
}

} // namespace inkvale
