// The manual page's EXAMPLES run as written, against simulated flowmeters on COM3 and COM4,
// which must end as each example says.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "sim/PtyFlowmeter.h"
#include "tests/cli/PortsInProfile.h"

namespace zqv {
namespace {

// The command lines between .EX and .EE, with the page's escapes undone.
std::vector<QStringList> Examples(const QString& manualPage)
{
    QFile page(manualPage);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly));
    std::vector<QStringList> examples;
    bool inExample = false;
    for (QString line : QString(page.readAll()).split('\n')) {
        if (line == ".EX" || line == ".EE") {
            inExample = line == ".EX";
        } else if (inExample) {
            QStringList words = line.replace("\\-", "-").split(' ', Qt::SkipEmptyParts);
            EXPECT_EQ(words.takeFirst(), "zqv");
            examples.push_back(words);
        }
    }
    return examples;
}

TEST(ZqvManualExamples, EachRunsAsWritten)
{
    sim::PtyFlowmeter com3;
    sim::PtyFlowmeter com4;
    com4.setIdentity({"59000004", "5975", "2026-01-15"});
    const sim::Settings factorySettings =
        com3.saved();  // a simulator starts as it left the factory
    const PortsInProfile ports({{3, com3.devicePath()}, {4, com4.devicePath()}});

    QTemporaryDir folder;
    QFile bench(QDir(folder.path()).filePath("bench.json"));
    ASSERT_TRUE(bench.open(QIODevice::WriteOnly));
    bench.write(R"({"format": "zqvsetup/1", "comment": "bench", "settings": {"sample_rate": 9}})");
    bench.close();

    const std::vector<QStringList> examples = Examples(ZQV_MANUAL);
    ASSERT_GE(examples.size(), 4u);
    for (QStringList example : examples) {
        SCOPED_TRACE(example.join(' ').toStdString());
        QProcess zqv;
        zqv.setWorkingDirectory(folder.path());
        zqv.setStandardInputFile(QProcess::nullDevice());
        // "> FILE" at the end, as the shell takes it.
        if (example.size() > 2 && example[example.size() - 2] == ">") {
            zqv.setStandardOutputFile(QDir(folder.path()).filePath(example.takeLast()));
            example.removeLast();
        }
        zqv.start(ZQV_CLI, example);
        ASSERT_TRUE(zqv.waitForFinished(120000));
        const std::string err = zqv.readAllStandardError().toStdString();
        // 1: the dry run shows the changes that the next example makes; COM3's calibration,
        // 27/06/2025, is more than a year old, and it no longer matches its backup.
        const int expected =
            example.contains("--dry-run") || example.contains("--calibration-older-than") ? 1 : 0;
        EXPECT_EQ(zqv.exitCode(), expected) << err;
        // bench.json's sample rate reaches COM3's saved settings by apply --yes alone.
        if (example.first() == "apply")
            EXPECT_EQ(com3.saved().sampleRate == 9, example.contains("--yes"));
    }
    for (const sim::PtyFlowmeter* flowmeter : {&com3, &com4}) {
        EXPECT_EQ(flowmeter->saved(), factorySettings) << "the last example restored the factory's";
        EXPECT_EQ(flowmeter->current(), factorySettings);
    }
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("backups/59000004.json")));
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("COM3-service.pdf")));
    QFile factory(QDir(folder.path()).filePath("factory.json"));
    ASSERT_TRUE(factory.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(factory.readAll()).array().size(), 2);
}

}  // namespace
}  // namespace zqv
