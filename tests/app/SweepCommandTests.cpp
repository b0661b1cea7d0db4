// eyediagram-snapshot --sweep run in the test's process: threads the system refuses, and
// the JSON table's figures that have no value.

#include "SweepCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

struct TCommandRun {
    int exitCode;
    std::string output, errors;
};

TCommandRun RunCommand(const TSweepCommand& command, int threads)
{
    int made = 0;
    const TSweepRun::TThreadMaker makeThread = [&](std::function<void()> body) {
        if (made == threads)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
        ++made;
        return std::thread(std::move(body));
    };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int exitCode = RunSweepCommand(command, "eyediagram-snapshot", makeThread);
    std::fflush(stdout);
    TCommandRun run{exitCode, ::testing::internal::GetCapturedStdout(), ""};
    run.errors = ::testing::internal::GetCapturedStderr();
    return run;
}

// --jobs more than the system gives: the sweep goes on with the threads it got and writes
// the same table; with none it says so and ends with exit code 2, writing nothing.
TEST(SweepCommandTest, ThreadsTheSystemRefusesAreSaidAndNeverACrash)
{
    TSweepCommand command;
    command.Range = {TSweepAxis::Snr, 12, 16, 2};
    command.Limits = {5000, std::nullopt};
    command.Seed = 5;
    command.Jobs = 1;
    const TCommandRun one = RunCommand(command, 1);
    ASSERT_EQ(one.exitCode, 0) << one.errors;
    EXPECT_EQ(one.errors, "");
    EXPECT_EQ(std::count(one.output.begin(), one.output.end(), '\n'), 4);

    command.Jobs = 1024;
    const TCommandRun fewer = RunCommand(command, 2);
    EXPECT_EQ(fewer.exitCode, 0);
    EXPECT_EQ(fewer.output, one.output);
    EXPECT_EQ(fewer.errors, "eyediagram-snapshot: only 2 of 3 threads could be made; the sweep goes on with 2\n");

    const TCommandRun none = RunCommand(command, 0);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.output, "");
    EXPECT_EQ(none.errors.rfind("eyediagram-snapshot: no thread could be made for the sweep: ", 0), 0u) << none.errors;
}

// A figure without a value, NaN or infinite as well as one never measured, is a JSON null,
// and the table stays JSON that reads back.
TEST(SweepCommandTest, FiguresWithoutAValueAreJsonNulls)
{
    for (const double predicted : {NAN, INFINITY}) {
        const TSweepPoint nothing{SettingsAt({}, TSweepAxis::Snr, 14), {}, {}, predicted};
        const std::string json = SweepJson({nothing});
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        const QJsonObject point = document.array().at(0).toObject();
        for (const char* name : {"predicted_slicer_rate", "slicer_rate", "viterbi_rate_high", "q_+0.5",
                                 "height_3sigma_-1.5", "eye_width_1e-3_ui"})
            EXPECT_TRUE(point.value(name).isNull()) << name << " in " << json;
        EXPECT_EQ(point.value("snr_db").toDouble(), 14);
        EXPECT_EQ(point.value("bit_instants").toDouble(), 0);
        EXPECT_EQ(SweepCsv({nothing}).find("nan"), std::string::npos);
        EXPECT_EQ(SweepCsv({nothing}).find("inf"), std::string::npos);
    }
}

} // namespace

namespace {

// Without --jobs a sweep takes the CPUs the process may run on, as a batch scheduler or
// taskset leaves them, not every core of the machine.
TEST(SweepCommandTest, JobsDefaultToTheCpusTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableCpus(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableCpus(), 1);
    TSweepCommand command;
    command.Range = {TSweepAxis::Snr, 12, 16, 2};
    command.Limits = {2000, std::nullopt};
    int made = 0;
    const TSweepRun::TThreadMaker counting = [&](std::function<void()> body) {
        ++made;
        return std::thread(std::move(body));
    };
    ::testing::internal::CaptureStdout();
    const int exitCode = RunSweepCommand(command, "eyediagram-snapshot", counting);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(made, 1);
}

} // namespace
