/*
 * Finds a repeated key by scanning the JSON text itself with a stack of open objects and arrays,
 * because a parsed document no longer shows the repetition. Each object on the stack keeps the
 * keys seen so far and whether the next string is a key or a value.
 */
#include "settingsfile/DuplicateKeys.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <set>
#include <vector>

namespace zqv {
namespace {

struct Scope {
    bool isObject = false;
    bool expectingKey = false;
    std::string name;
    std::set<std::string> keys;
};

// A string's text with its escapes read; `raw` is what stood between its quotes.
std::string Unescaped(std::string_view raw)
{
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    const QByteArray array = "[\"" + QByteArray(raw.data(), qsizetype(raw.size())) + "\"]";
    return QJsonDocument::fromJson(array).array().first().toString().toStdString();
}

}  // namespace

std::optional<DuplicateKey> FindDuplicateKey(std::string_view json)
{
    std::vector<Scope> scopes;
    std::string lastKey;
    for (std::size_t i = 0; i < json.size(); ++i) {
        switch (json[i]) {
        case '{': scopes.push_back({true, true, lastKey, {}}); break;
        case '[': scopes.push_back({false, false, lastKey, {}}); break;
        case '}':
        case ']':
            if (!scopes.empty()) scopes.pop_back();
            break;
        case ',':
            if (!scopes.empty() && scopes.back().isObject) scopes.back().expectingKey = true;
            break;
        case '"': {
            // Strings are passed over whole, so a brace or comma inside one is not taken for
            // structure; a backslash takes the next character with it.
            const std::size_t start = ++i;
            while (i < json.size() && json[i] != '"') i += json[i] == '\\' ? 2 : 1;
            if (scopes.empty() || !scopes.back().expectingKey) break;
            Scope& scope = scopes.back();
            scope.expectingKey = false;
            lastKey = Unescaped(json.substr(start, i - start));
            if (!scope.keys.insert(lastKey).second) return DuplicateKey{scope.name, lastKey};
            break;
        }
        default: break;
        }
    }
    return std::nullopt;
}

}  // namespace zqv
