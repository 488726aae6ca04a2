#pragma once

#include <string>

namespace zqv::testing {

// Debian's Prometheus node exporter on 127.0.0.1, on a port free when it starts, serving the
// *.prom files of one folder through its textfile collector and nothing else: every
// collector that reads the machine is off, and so are its own process metrics. It runs from
// the constructor until the destructor.
class NodeExporter {
public:
    explicit NodeExporter(const std::string& textfileFolder);
    ~NodeExporter();
    NodeExporter(const NodeExporter&) = delete;
    NodeExporter& operator=(const NodeExporter&) = delete;

    // False when the exporter is not installed; nothing runs then.
    static bool Installed();
    // Empty when it serves; else what went wrong.
    const std::string& problem() const { return m_problem; }

    // What a scrape of /metrics gives: its body; empty when the scrape failed (no answer
    // within 10 seconds, or not HTTP 200).
    std::string Scrape() const;

private:
    std::string m_log;
    int m_port = 0;
    int m_pid = -1;
    std::string m_problem;
};

}  // namespace zqv::testing
