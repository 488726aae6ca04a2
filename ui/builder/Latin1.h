#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zqv {

// The program's texts are byte strings; the windows show and take them as Latin-1, so every
// byte survives a round trip through a control.
inline QString FromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLatin1(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace zqv
