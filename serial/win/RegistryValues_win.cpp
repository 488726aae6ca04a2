#include "serial/win/RegistryValues_win.h"

#include <windows.h>

namespace zqv {
namespace {

std::string Utf8(const wchar_t* text, int length)
{
    if (length <= 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace

std::vector<RegistryValue> MachineStringValues(const wchar_t* keyPath)
{
    std::vector<RegistryValue> values;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    // The longest name (in characters, without its terminator) and data (in bytes) size the
    // buffers once, so that no value is skipped for being long.
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &longestName, &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
        std::wstring name(longestName + 1, L'\0');
        std::wstring data(longestData / sizeof(wchar_t) + 1, L'\0');
        for (DWORD index = 0;; ++index) {
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            DWORD type = 0;
            const LONG result =
                ::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                reinterpret_cast<BYTE*>(data.data()), &dataBytes);
            if (result == ERROR_NO_MORE_ITEMS) break;
            if (result != ERROR_SUCCESS || type != REG_SZ) continue;
            // Stored strings need not end in a terminator, or may carry several.
            int dataLength = static_cast<int>(dataBytes / sizeof(wchar_t));
            while (dataLength > 0 && data[dataLength - 1] == L'\0') --dataLength;
            values.push_back(
                {Utf8(name.data(), static_cast<int>(nameLength)), Utf8(data.data(), dataLength)});
        }
    }
    ::RegCloseKey(key);
    return values;
}

}  // namespace zqv
