/*
 * Builds the JSON text of a SettingsRecord line by line, in the order of the field tables. Writer
 * adds indentation, commas and braces, while JsonString and JsonNumber encode the values handed to
 * it. The caller must say which entry is the last, since JSON allows no comma after it.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>

#include "settingsfile/SettingsFile.h"

namespace zqv {
namespace {

constexpr std::string_view kIndent = "    ";

// Qt writes objects with their keys sorted; the file keeps the order people read it in, so
// the layout is written here and each value is encoded by Qt.
std::string JsonString(const std::string& latin1)
{
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromLatin1(latin1.data(), qsizetype(latin1.size()))})
            .toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();  // the value between [ and ]
}

std::string JsonNumber(const std::string& text)
{
    // Going through an int drops leading zeros, which a JSON number may not have: "0250" is
    // written as 250.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return std::to_string(value);
}

class Writer {
public:
    // The key goes in unescaped, so it must hold no quote or backslash; `value` must already be
    // encoded.
    void Line(int depth, std::string_view key, const std::string& value, bool last)
    {
        for (int i = 0; i < depth; ++i) m_text += kIndent;
        m_text += '"';
        m_text += key;
        m_text += "\": ";
        m_text += value;
        m_text += last ? "\n" : ",\n";
    }

    // An object of one level, its fields in the order given.
    template <class Fields, class Encode>
    void Object(std::string_view key, const Fields& fields,
                const std::map<std::string, std::string>& values, Encode encode, bool last)
    {
        // Fields without a value are dropped first, so that the comma is left out after the last
        // one written, not the last of the table.
        std::vector<std::pair<std::string_view, std::string>> present;
        for (const auto& field : fields) {
            const auto it = values.find(std::string(field.key));
            if (it != values.end()) present.emplace_back(field.key, encode(field, it->second));
        }
        if (present.empty()) {
            Line(1, key, "{}", last);
            return;
        }
        // `last` is true here just to keep a comma from following the opening brace.
        Line(1, key, "{", true);
        for (std::size_t i = 0; i < present.size(); ++i)
            Line(2, present[i].first, present[i].second, i + 1 == present.size());
        m_text += kIndent;
        m_text += last ? "}\n" : "},\n";
    }

    std::string& text() { return m_text; }

private:
    // The outer object is opened here; WriteSettingsFile must add its closing brace.
    std::string m_text = "{\n";
};

}  // namespace

std::string WriteSettingsFile(const SettingsRecord& record)
{
    Writer writer;
    writer.Line(1, "format", JsonString(std::string(kSettingsFormat)), false);
    writer.Line(1, "read_at", JsonString(record.readAt), false);
    writer.Object(
        "flowmeter", IdentityFields(), record.flowmeter,
        [](const IdentityField&, const std::string& value) { return JsonString(value); }, false);
    writer.Object(
        "settings", SettingFields(), record.settings,
        [](const SettingField& field, const std::string& value) {
            return field.names.empty() ? JsonNumber(value) : JsonString(value);
        },
        true);
    writer.text() += "}\n";
    return writer.text();
}

}  // namespace zqv
