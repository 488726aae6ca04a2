#pragma once

namespace zqv::cli {

class PortSession;

// Each subcommand's work on one port, in a file of its own; RunPortJob picks one by the
// job's command. The outcome is in the session when it returns.
void ReadPort(PortSession& session);
void IdentifyPort(PortSession& session);
void DiffPort(PortSession& session);
void ApplyPort(PortSession& session);
void DefaultPort(PortSession& session);

}  // namespace zqv::cli
