#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <map>
#include <string>

namespace zqv {

// The [Ports] section of the profile that zqv reads (in the test's own profile folder, which
// the Qt test main sets), for as long as this lives. The ports not given stand for nothing
// that exists when `othersMissing`, so that no port leads to a device of this computer; else
// they take this computer's serial devices, as without an entry.
class PortsInProfile {
public:
    explicit PortsInProfile(const std::map<int, std::string>& devices, bool othersMissing = true)
    {
        const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
        config.mkpath("ZQV");
        m_profile.setFileName(config.filePath("ZQV/ZQVsetup.conf"));
        std::string section = "[Ports]\n";
        for (int port = 1; port <= 8; ++port) {
            const auto device = devices.find(port);
            if (device != devices.end())
                section += "COM" + std::to_string(port) + "=" + device->second + "\n";
            else if (othersMissing)
                section += "COM" + std::to_string(port) + "=/nonexistent/tty" +
                           std::to_string(port) + "\n";
        }
        if (m_profile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            m_profile.write(section.c_str());
        m_profile.close();
    }
    ~PortsInProfile() { m_profile.remove(); }
    PortsInProfile(const PortsInProfile&) = delete;
    PortsInProfile& operator=(const PortsInProfile&) = delete;

private:
    QFile m_profile;
};

}  // namespace zqv
