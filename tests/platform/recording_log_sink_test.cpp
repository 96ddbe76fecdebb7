/*
 * Checks a log sink that stores each record as a line, searches the lines by text and level, and
 * can echo them to a C stream. Record builds the input, and ReadAll fetches the echoed text back.
 */
#include "platform/headless/recording_log_sink.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using platform::RecordingLogSink;

host::LogRecord Record(host::LogLevel level, std::string_view message, std::int64_t frame = 0,
                       double time = 0, double realTime = 0) {
    host::LogRecord record;
    record.Level = level;
    record.Message = message;
    record.Frame = frame;
    record.Time = time;
    record.RealTime = realTime;
    return record;
}

std::string ReadAll(std::FILE* file) {
    // The sink's writes left the position at the end of the stream. C also asks for a flush or a
    // repositioning between writing and reading the same stream, and this does both jobs.
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
    return text;
}

TEST(RecordingLogSink, KeepsACopyOfEveryLineWithItsStamps) {
    RecordingLogSink sink;
    {
        std::string message = "Coin collected";
        sink.Write(Record(host::LogLevel::Warning, message, 12, 0.2, 0.25));
        // Overwrites the characters in place, so a sink that had kept only a reference would show
        // '#' below.
        message.assign(message.size(), '#');  // the record's text is only borrowed
    }
    ASSERT_EQ(sink.Lines().size(), 1u);
    const RecordingLogSink::Line& line = sink.Lines()[0];
    EXPECT_EQ(line.Level, host::LogLevel::Warning);
    EXPECT_EQ(line.Message, "Coin collected");
    EXPECT_EQ(line.Frame, 12);
    EXPECT_DOUBLE_EQ(line.Time, 0.2);
    EXPECT_DOUBLE_EQ(line.RealTime, 0.25);
}

TEST(RecordingLogSink, FindsAndCountsMessagesByText) {
    RecordingLogSink sink;
    sink.Write(Record(host::LogLevel::Info, "Loaded level 1"));
    sink.Write(Record(host::LogLevel::Error, "Failed to load the ad. (reason: timeout)"));
    sink.Write(Record(host::LogLevel::Info, "Loaded level 2"));

    EXPECT_TRUE(sink.Contains("level 2"));
    EXPECT_FALSE(sink.Contains("level 3"));
    EXPECT_EQ(sink.Count("Loaded level"), 2u);
    // Only "Failed to load" matches, since both "Loaded" lines have a capital L.
    EXPECT_EQ(sink.Count("load"), 1u);  // case matters
    EXPECT_EQ(sink.Count(host::LogLevel::Info), 2u);
    EXPECT_EQ(sink.Count(host::LogLevel::Error, "timeout"), 1u);
    EXPECT_EQ(sink.Count(host::LogLevel::Warning), 0u);

    sink.Clear();
    EXPECT_TRUE(sink.Lines().empty());
    EXPECT_FALSE(sink.Contains("Loaded"));
}

TEST(RecordingLogSink, EchoesEachLineWithFrameAndClocks) {
    std::FILE* echo = std::tmpfile();
    ASSERT_NE(echo, nullptr);
    RecordingLogSink sink(echo);
    sink.Write(Record(host::LogLevel::Warning, "message", 12, 0.2, 0.2));
    sink.Write(Record(host::LogLevel::Info, "hello", 0, 0, 1.5));
    // Shows the clocks cut to three decimals: 10.0004 is echoed as 10.000 and 20.12349 as 20.123.
    sink.Write(Record(host::LogLevel::Error, "boom", 123456, 10.0004, 20.12349));
    EXPECT_EQ(ReadAll(echo),
              "[frame 12 | t=0.200 | real=0.200] Warning: message\n"
              "[frame 0 | t=0.000 | real=1.500] Info: hello\n"
              "[frame 123456 | t=10.000 | real=20.123] Error: boom\n");
    // Closing a tmpfile also deletes it. The stored lines do not depend on the stream, so they can
    // still be counted.
    std::fclose(echo);
    EXPECT_EQ(sink.Lines().size(), 3u);
}

}  // namespace
