// Soak: operations drawn at random, each perhaps meeting a fault drawn at random, through the
// setup operations against the simulated flowmeter, each Read saved as a settings file on a
// small disk that fills and empties at random. Prints the seed, what was run and met, how
// many times an invariant did not hold (it should be none), and the descriptors and resident
// memory before and after. It stops after the operations asked for.
//   bench_soak [operations (1000)] [seed (from the clock)]
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "protocol/FormNumber.h"
#include "setup/Controls.h"
#include "settingsfile/SettingsFile.h"
#include "settingsfile/SettingsFileIo.h"
#include "setup/SetupForm.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/AcknowledgementLine.h"
#include "tests/support/Descriptors.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/FullDisk.h"
#include "tests/support/SimulatorOnCom.h"

namespace {

using namespace zqv;
using namespace zqv::testing;
using sim::OneFault;

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Faults that cost a whole deadline (a lost command, a garbled query) are drawn rarely, so
// that the soak spends its time on operations rather than on waiting.
OneFault DrawFault(std::mt19937& random)
{
    const int draw = std::uniform_int_distribution<int>(0, 99)(random);
    if (draw < 60) return OneFault::None;
    if (draw < 72) return OneFault::HangUp;
    if (draw < 84) return OneFault::ErrorLine;
    if (draw < 96) return OneFault::ByteByByte;
    if (draw < 98) return OneFault::Garbage;
    return OneFault::Silence;
}

void Enter(FakeSetupWindow& window, std::mt19937& random)
{
    auto pick = [&](int list) {
        const auto& items = window.items(list);
        window.Pick(list,
                    items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)]);
    };
    auto number = [&](int low, int high) {
        return std::to_string(std::uniform_int_distribution<int>(low, high)(random));
    };
    window.controls.m_sampleRate = number(0, 1200);
    window.controls.m_displayUpdateRate = number(0, 6000);
    window.controls.m_analogSpan = number(0, 300);
    window.controls.m_analogZero = number(-150, 150);
    window.controls.m_o2Percent = number(0, 120);
    window.controls.m_scrollRate = number(0, 12);
    pick(control::kGasList);
    pick(control::kUnitsList);
    pick(control::kScrollModeList);
}

struct Tally {
    int operations = 0;
    int faults = 0;
    int violations = 0;
    double longestSeconds = 0;
};

void Violation(Tally& tally, int operation, const char* what)
{
    ++tally.violations;
    std::printf("soak: operation %d: %s\n", operation, what);
}

std::string Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Where each Read is saved, as Save Settings saves it: a 64 KiB disk of its own that fills
// and empties at random. Where no disk can be mounted, a full disk is a file size limit
// instead: every write past a few bytes fails.
class SavesOnASmallDisk {
public:
    SavesOnASmallDisk()
    {
        if (!m_disk.mounted()) std::printf("soak: %s\n", m_disk.why().c_str());
        m_folder =
            m_disk.mounted() ? QString::fromStdString(m_disk.path().string()) : m_fallback.path();
    }

    // The disk fills, or empties, before one Read's save in three.
    void Change(std::mt19937& random)
    {
        if (std::uniform_int_distribution<int>(0, 2)(random) != 0) return;
        m_full = !m_full;
        if (!m_disk.mounted()) return;
        if (m_full)
            m_disk.Fill();
        else
            m_disk.Empty();
    }

    // Saves the last Read; the file is then the new one whole, or, on a full disk, the old one
    // as it was, never empty, torn or beside a temporary.
    void Save(const SetupForm& form, Tally& tally, int operation)
    {
        const auto& read = form.lastRead();
        if (!read) return;
        const QString path = QDir(m_folder).filePath("saved.json");
        const std::string before = Content(path);
        const std::string text = WriteSettingsFile(RecordFromForm(read->texts, UtcTime(read->at)));
        std::string error;
        if (m_full && !m_disk.mounted()) {
            const FileSizeLimit limit(16);
            error = SaveSettingsFile(path, text);
        } else {
            error = SaveSettingsFile(path, text);
        }
        ++m_saves;
        if (!error.empty()) ++m_refused;
        const std::string after = Content(path);
        if (!m_full && !error.empty()) Violation(tally, operation, "a save failed with room left");
        if (m_full && error.empty()) Violation(tally, operation, "a save on a full disk succeeded");
        if (error.empty() && after != text)
            Violation(tally, operation, "a save said done and wrote something else");
        if (!error.empty() && after != before)
            Violation(tally, operation, "a failed save changed the file");
        if (QFile::exists(path) && !std::holds_alternative<SettingsRecord>(ReadSettingsFile(after)))
            Violation(tally, operation, "the saved file is empty or torn");
        QStringList left = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.removeAll("saved.json");
        left.removeAll(".filler");  // what fills the disk
        if (!left.isEmpty()) Violation(tally, operation, "a temporary was left beside the file");
    }

    int saves() const { return m_saves; }
    int refused() const { return m_refused; }

private:
    SmallDisk m_disk;
    QTemporaryDir m_fallback;
    QString m_folder;
    bool m_full = false;
    int m_saves = 0;
    int m_refused = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const int operations = argc > 1 ? std::atoi(argv[1]) : 1000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : static_cast<unsigned>(std::random_device{}());
    std::printf("soak: seed %u, %d operations\n", seed, operations);
    std::mt19937 random(seed);
    // The disk's own draws, so that a seed runs the same operations and faults as before.
    std::mt19937 diskRandom(seed);

    auto simulator = std::make_unique<SimulatorOnCom>();
    FakeSetupWindow window;
    AcknowledgementLine line;
    SetupForm form(window, line);
    // Every path is run once before the figures are taken, so that the code and the library
    // pages it touches first are not counted as growth.
    form.ReadSettings();
    window.answers = {MessageAnswer::Yes};
    form.SendSettings();
    window.answers = {MessageAnswer::Yes};
    form.RestoreDefaults();
    window.events.clear();
    window.enableCalls.clear();
    window.messages.clear();
    const std::size_t descriptorsBefore = CountOpenDescriptors();
    const long residentBefore = ResidentKilobytes();

    long residentHalfway = 0;
    Tally tally;
    SavesOnASmallDisk saves;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < operations; ++i) {
        if (i == operations / 2) residentHalfway = ResidentKilobytes();
        const int kind = std::uniform_int_distribution<int>(0, 2)(random);
        const int commands = kind == 0 ? 13 : kind == 1 ? 11 : 15;
        const OneFault fault = DrawFault(random);
        sim::Faults faults;
        faults.oneFault = fault;
        faults.oneFaultAtCommand = std::uniform_int_distribution<int>(0, commands - 1)(random);
        simulator->flowmeter.setFaults(faults);
        if (kind == 1) Enter(window, random);
        window.answers = {MessageAnswer::Yes};
        const sim::Settings savedBefore = simulator->flowmeter.saved();
        // A rate the user asks for is theirs to keep, 2 ms included; an instrument found at
        // 2 ms is put back there.
        const bool fastIsWanted = simulator->flowmeter.current().sampleRate == 2 ||
                                  (kind == 1 && ReadFormNumber(window.controls.m_sampleRate) == 2);
        const std::size_t transcriptBefore = simulator->flowmeter.transcript().size();
        line.acknowledged.clear();

        const auto began = std::chrono::steady_clock::now();
        if (kind == 0)
            form.ReadSettings();
        else if (kind == 1)
            form.SendSettings();
        else
            form.RestoreDefaults();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        tally.longestSeconds = std::max(tally.longestSeconds, seconds);
        ++tally.operations;
        // A fault counts as met when the command it waits for was written.
        const std::string written = simulator->flowmeter.transcript().substr(transcriptBefore);
        int commandLines = 0;
        for (std::size_t at = 0; (at = written.find('\r', at)) != std::string::npos; ++at)
            if (at == 0 || written[at - 1] != '?') ++commandLines;
        const bool met = fault != OneFault::None && commandLines > faults.oneFaultAtCommand;
        if (met) ++tally.faults;

        if (form.m_port.isOpen()) Violation(tally, i, "the port stayed open");
        if (window.cursorDepth != 0) Violation(tally, i, "the wait cursor stayed");
        // One deadline (10 s) with its last read (2 s), and room for a loaded machine.
        if (seconds > 20.0) Violation(tally, i, "took longer than one deadline");
        if (!line.WasAcknowledged("SAVE\r") && !(simulator->flowmeter.saved() == savedBefore))
            Violation(tally, i, "settings saved without an acknowledged SAVE");
        const bool lineAnswers = !(met && fault == OneFault::HangUp);
        if (lineAnswers && !fastIsWanted && simulator->flowmeter.current().sampleRate == 2)
            Violation(tally, i, "left at the 2 ms rate");
        simulator->flowmeter.clearTranscript();
        // The fake window records every call; what it keeps is the bench's, not the program's.
        window.events.clear();
        window.enableCalls.clear();
        window.messages.clear();
        if (kind == 0) {
            saves.Change(diskRandom);
            saves.Save(form, tally, i);
        }
        if (!lineAnswers) {  // a new instrument, once the old one has let go of COM1
            simulator.reset();
            simulator = std::make_unique<SimulatorOnCom>();
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulator.reset();  // a fresh one: the same descriptors as at the start
    simulator = std::make_unique<SimulatorOnCom>();
    const std::size_t descriptorsAfter = CountOpenDescriptors();
    const long residentAfter = ResidentKilobytes();

    std::printf(
        "soak: seed %u: %d operations, %d faults met, %d invariant violations, "
        "%d Reads saved (%d refused by a full disk), "
        "descriptors %zu -> %zu, resident %ld kB -> %ld kB (halfway) -> %ld kB, "
        "longest operation %.1f s, %.0f s in all\n",
        seed, tally.operations, tally.faults, tally.violations, saves.saves(), saves.refused(),
        descriptorsBefore, descriptorsAfter, residentBefore, residentHalfway, residentAfter,
        tally.longestSeconds, elapsed);
    return 0;
}
