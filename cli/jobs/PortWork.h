#pragma once

namespace zqv {
struct SettingsRecord;
}

namespace zqv::cli {

class PortSession;

// Each subcommand's work on one port, in a file of its own; RunPortJob picks one by the
// job's command. The outcome is in the session when it returns.
void ReadPort(PortSession& session);
void IdentifyPort(PortSession& session);
void DiffPort(PortSession& session);
void ApplyPort(PortSession& session);
void DefaultPort(PortSession& session);
void CheckPort(PortSession& session);
void UndoPort(PortSession& session);

// Apply's work after its read found the flowmeter: the session's file checked against it,
// asked, sent and saved, and read back with --verify; recorded in the history as `operation`.
void SendFile(PortSession& session, const SettingsRecord& found, const char* operation);

}  // namespace zqv::cli
