// zqv's metrics for Prometheus: the text a node exporter serves, checked by Prometheus's own
// promtool, and what a failed check takes from the file that was there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>

#include "cli/output/Metrics.h"
#include "cli/output/MetricsFile.h"
#include "tests/support/Promtool.h"

namespace zqv::cli {
namespace {

using testing::PromtoolCheckMetrics;
using Verdict = testing::PromtoolVerdict;

// A check's every kind of port: one as approved, one that differs in two settings, one
// without a file, one read in part, one where nothing answered. Two give a calibration date
// that is a date (2026-03-01 and 2024-11-04).
const std::vector<MeterMetrics> kFleet{
    {"FM7000", "5970", "/dev/ttyUSB0", true, true, 0, 1772323200},
    {"FM7001", "5970", "rfc2217://10.0.0.7:4001", true, false, 2, 1730678400},
    {"FM7002", "5860", "/dev/ttyUSB2", true, false, std::nullopt, std::nullopt},
    {"FM7003", "5970", "/dev/ttyUSB3", true, false, 0, std::nullopt},
    {"", "", "/dev/ttyUSB4", false, std::nullopt, std::nullopt, std::nullopt},
};

// The fields in order: when the run ended, whether it succeeded, when the last successful one
// ended, how long it took, and the count for each result. 1767520800 - 1767434400 = 86400, so the
// last success lies a day back. The fractions .125, .5 and .25 are exact in binary, so the
// expected text can give them digit for digit. The results stand here in another order than in the
// text, which lists them alphabetically.
const CheckMetrics kFailedCheck{
    1767520800.125,
    false,
    1767434400.5,
    12.25,
    {{"same", 1}, {"differs", 1}, {"no file", 1}, {"stopped answering", 1}, {"no flowmeter", 1}}};

// The whole text is compared, so the order of the metrics, their HELP and TYPE lines and the order
// of the ports are fixed too. An unset optional leaves out that port's line and is not written as
// 0: FM7002, which has no file to differ from, has no zqv_meter_differences line, while FM7003,
// read in part, has one with 0 and still counts as not matching.
TEST(Metrics, ACheckOfEveryKindOfPortAsPrometheusReadsIt)
{
    const std::string text = MetricsText(kFleet, kFailedCheck);
    EXPECT_EQ(
        text,
        R"(# HELP zqv_meter_reachable Whether the flowmeter at the port answered the last run's read (1) or not (0).
# TYPE zqv_meter_reachable gauge
zqv_meter_reachable{serial_number="FM7000",model_number="5970",port="/dev/ttyUSB0"} 1
zqv_meter_reachable{serial_number="FM7001",model_number="5970",port="rfc2217://10.0.0.7:4001"} 1
zqv_meter_reachable{serial_number="FM7002",model_number="5860",port="/dev/ttyUSB2"} 1
zqv_meter_reachable{serial_number="FM7003",model_number="5970",port="/dev/ttyUSB3"} 1
zqv_meter_reachable{serial_number="",model_number="",port="/dev/ttyUSB4"} 0
# HELP zqv_meter_matches_file Whether the flowmeter was read whole and every setting is as in its approved settings file (1), or not: it differs, has no file, or some settings could not be read (0).
# TYPE zqv_meter_matches_file gauge
zqv_meter_matches_file{serial_number="FM7000",model_number="5970",port="/dev/ttyUSB0"} 1
zqv_meter_matches_file{serial_number="FM7001",model_number="5970",port="rfc2217://10.0.0.7:4001"} 0
zqv_meter_matches_file{serial_number="FM7002",model_number="5860",port="/dev/ttyUSB2"} 0
zqv_meter_matches_file{serial_number="FM7003",model_number="5970",port="/dev/ttyUSB3"} 0
# HELP zqv_meter_differences How many of the flowmeter's settings differ from its approved settings file.
# TYPE zqv_meter_differences gauge
zqv_meter_differences{serial_number="FM7000",model_number="5970",port="/dev/ttyUSB0"} 0
zqv_meter_differences{serial_number="FM7001",model_number="5970",port="rfc2217://10.0.0.7:4001"} 2
zqv_meter_differences{serial_number="FM7003",model_number="5970",port="/dev/ttyUSB3"} 0
# HELP zqv_meter_calibration_timestamp_seconds When the flowmeter was calibrated: the start (UTC) of the day it gives as its calibration date, in seconds since the epoch (left out when that is no date).
# TYPE zqv_meter_calibration_timestamp_seconds gauge
zqv_meter_calibration_timestamp_seconds{serial_number="FM7000",model_number="5970",port="/dev/ttyUSB0"} 1772323200
zqv_meter_calibration_timestamp_seconds{serial_number="FM7001",model_number="5970",port="rfc2217://10.0.0.7:4001"} 1730678400
# HELP zqv_check_success Whether the last check read every flowmeter and compared it with its file (1) or failed (0).
# TYPE zqv_check_success gauge
zqv_check_success 0
# HELP zqv_check_last_run_timestamp_seconds When the last check ended, in seconds since the epoch.
# TYPE zqv_check_last_run_timestamp_seconds gauge
zqv_check_last_run_timestamp_seconds 1767520800.125
# HELP zqv_check_last_success_timestamp_seconds When the last check that read every flowmeter and compared it with its file ended, in seconds since the epoch (0: none has yet).
# TYPE zqv_check_last_success_timestamp_seconds gauge
zqv_check_last_success_timestamp_seconds 1767434400.5
# HELP zqv_check_duration_seconds How long the last check took, in seconds.
# TYPE zqv_check_duration_seconds gauge
zqv_check_duration_seconds 12.25
# HELP zqv_check_meters How many flowmeters the last check found with each result (same, differs, no file, no flowmeter, ...).
# TYPE zqv_check_meters gauge
zqv_check_meters{result="differs"} 1
zqv_check_meters{result="no file"} 1
zqv_check_meters{result="no flowmeter"} 1
zqv_check_meters{result="same"} 1
zqv_check_meters{result="stopped answering"} 1
)");
    // The comparison above shows only that the text is the one written down here; promtool shows
    // that Prometheus takes it. Its output has to be empty as well, so a remark that comes with
    // status 0 fails the test too.
    const Verdict verdict = PromtoolCheckMetrics(text);
    EXPECT_EQ(verdict.status, 0) << verdict.said;
    EXPECT_EQ(verdict.said, "");
}

// read tells only who answered where; a run that reached no port still writes a valid file.
TEST(Metrics, ReadGivesReachabilityAloneAndNothingIsStillAFile)
{
    const std::string text = MetricsText(
        {{"FM7000", "5970", "/dev/ttyUSB0", true, std::nullopt, std::nullopt, std::nullopt},
         {"", "", "/dev/ttyUSB4", false, std::nullopt, std::nullopt, std::nullopt}},
        std::nullopt);
    EXPECT_NE(text.find("zqv_meter_reachable{serial_number=\"FM7000\""), std::string::npos);
    // The bare name is searched for, with no brace after it, so a HELP or TYPE line left standing
    // without samples would be found as well.
    EXPECT_EQ(text.find("zqv_meter_matches_file"), std::string::npos) << text;
    EXPECT_EQ(text.find("zqv_check_"), std::string::npos) << text;
    EXPECT_EQ(PromtoolCheckMetrics(text).status, 0);
    // With neither ports nor a check the text is empty, without even a heading.
    EXPECT_EQ(MetricsText({}, std::nullopt), "");

    // A failed run with no success before it and no results: the 0 for the last success is written
    // out, while the empty list of results drops zqv_check_meters together with its heading.
    const std::string failed = MetricsText({}, CheckMetrics{1767520800, false, 0, 0.5, {}});
    EXPECT_NE(failed.find("zqv_check_last_success_timestamp_seconds 0\n"), std::string::npos);
    // The line feed ends the number, so the time must be there in full digits: at a stream's
    // default precision of six it would read 1.76752e+09 and lose the seconds.
    EXPECT_NE(failed.find("zqv_check_last_run_timestamp_seconds 1767520800\n"), std::string::npos)
        << failed;
    EXPECT_EQ(failed.find("zqv_check_meters"), std::string::npos) << failed;
    const Verdict verdict = PromtoolCheckMetrics(failed);
    EXPECT_EQ(verdict.status, 0) << verdict.said;
}

// Label values as the format escapes them, and what a flowmeter sends as zqv's other outputs
// show it: a control as \xNN, a byte that is no UTF-8 as the Latin-1 character it is, so that
// the file is UTF-8 throughout.
TEST(Metrics, LabelValuesAreEscapedAndUtf8)
{
    // A control comes out as if escaped twice: byte 1b becomes the four characters \x1b, then the
    // format doubles the backslash, giving \\x1b in the file. The line feed is the exception,
    // since the format has its own \n for it. The bytes c2 9b are valid UTF-8, but for the control
    // U+009B, so each is escaped instead of kept as c3 a9 is.
    const struct {
        std::string value;
        std::string escaped;
    } cases[] = {
        {"59-315620", "59-315620"},
        {"FM\"7\"", "FM\\\"7\\\""},
        {"C:\\meters", "C:\\\\meters"},
        {"two\nlines", "two\\nlines"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},                   // UTF-8 stays
        {"caf\xe9", "caf\xc3\xa9"},                       // a Latin-1 byte: its character in UTF-8
        {"\x1b[2J\xc2\x9b", "\\\\x1b[2J\\\\xc2\\\\x9b"},  // controls, C1 in UTF-8 too
    };
    for (const auto& c : cases) EXPECT_EQ(LabelValue(c.value), c.escaped) << c.value;

    // The same rules seen in a whole sample line. A raw quote in the serial number would end the
    // label value early and a raw line feed would break the line in two, so promtool has to accept
    // the result as well.
    std::vector<MeterMetrics> odd{
        {"FM\xe9\"\n\\7", "59\x9b", "/dev/pts/9", true, true, 0, std::nullopt}};
    const std::string text = MetricsText(odd, std::nullopt);
    EXPECT_NE(text.find("{serial_number=\"FM\xc3\xa9\\\"\\n\\\\7\",model_number=\"59\\\\x9b\","),
              std::string::npos)
        << text;
    const Verdict verdict = PromtoolCheckMetrics(text);
    EXPECT_EQ(verdict.status, 0) << verdict.said;
}

// Googletest makes a new fixture for each test, so each starts with an empty folder, which goes
// with its files when the fixture does.
class MetricsFileTest : public ::testing::Test {
protected:
    // Only puts the name together and creates nothing, so a path can be asked for before its file
    // exists.
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Replaces what the file held, as WriteOnly truncates it. ASSERT_* needs a function that
    // returns void, and a failure here leaves Put alone: the calling test runs on.
    static void Put(const QString& path, const std::string& text)
    {
        // Closed and flushed when Put returns, so the caller can read the text back at once.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text.data(), qint64(text.size())), qint64(text.size()));
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(MetricsFileTest, TheLastSuccessComesBackFromTheFileThatHoldsIt)
{
    const QString path = Path("zqv.prom");
    EXPECT_EQ(LastSuccessIn(path), 0);  // no file yet
    Put(path, MetricsText(kFleet, kFailedCheck));
    EXPECT_EQ(LastSuccessIn(path), 1767434400.5);

    // No number, a negative one, one too large for a double, none at all and a file without the
    // metric: each gives 0, the same as no file, which the metric's help explains as no success
    // yet.
    for (const std::string text : {"zqv_check_last_success_timestamp_seconds x\n",
                                   "zqv_check_last_success_timestamp_seconds -5\n",
                                   "zqv_check_last_success_timestamp_seconds 1e999\n",
                                   "zqv_check_last_success_timestamp_seconds\n", "garbage"}) {
        Put(path, text);
        EXPECT_EQ(LastSuccessIn(path), 0) << text;
    }
    // Opening a FIFO to read blocks until a writer comes, so an open here would hang the test. The
    // ASSERT matters because a FIFO that was not created would also give 0, as a missing file
    // does.
    ASSERT_EQ(::mkfifo(Path("fifo.prom").toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(LastSuccessIn(Path("fifo.prom")), 0);  // returns at once: the FIFO is not opened
}

}  // namespace
}  // namespace zqv::cli
