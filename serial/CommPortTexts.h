#pragma once

namespace zqv::port_text {

// The fixed failure texts that CommPort leaves in errorText(), the same on every platform:
// the window shows them as they are.
inline constexpr const char* kOpenFailed = "Unable to CreateFile HANDLE for CommPort";
inline constexpr const char* kSetupFailed = "SetupComm failed";
inline constexpr const char* kTimeoutsFailed = "SetCommTimeouts failed";
inline constexpr const char* kPurgeFailed = "PurgeComm failed on U%i";  // kept with its "%i"
inline constexpr const char* kGetStateFailed = "GetCommState failed";
inline constexpr const char* kSetStateFailed = "SetCommState failed";
inline constexpr const char* kWriteFailed = "WriteFile failed in WriteCommPort";
inline constexpr const char* kReadFailed = "ReadFile failed in ReadCommPort";
inline constexpr const char* kReadTimedOut = "ReadCommPort TimeOut";
inline constexpr const char* kWriteCancelled = "WriteCommPort cancelled";
inline constexpr const char* kReadCancelled = "ReadCommPort cancelled";

}  // namespace zqv::port_text
