// The key script's line reader on files and pipes.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/desktop/script_line_reader.h"

namespace karpo {
namespace {

// The reader on a pipe the test writes into, with a second pipe standing for the quit signal.
class ScriptPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(script_), 0);
    ASSERT_EQ(::pipe(interrupt_), 0);
    reader_.adopt(script_[0]);
  }
  void TearDown() override {
    for (int fd : {script_[0], script_[1], interrupt_[0], interrupt_[1]})
      if (fd >= 0) ::close(fd);
  }
  void put(const std::string& text) {
    ASSERT_EQ(::write(script_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeScript() {
    ::close(script_[1]);
    script_[1] = -1;
  }
  ScriptLineReader::Status next(std::string& line) {
    std::string error;
    return reader_.next(line, interrupt_[0], error);
  }

  int script_[2] = {-1, -1};
  int interrupt_[2] = {-1, -1};
  ScriptLineReader reader_;
};

TEST_F(ScriptPipe, GivesLinesAsTheyComeAndWaitsForTheRestOfALine) {
  using Status = ScriptLineReader::Status;
  std::string line;
  put("press a\npress");
  ASSERT_EQ(next(line), Status::line);
  EXPECT_EQ(line, "press a");
  EXPECT_EQ(reader_.lineNumber(), 1);

  // Only half a line is there: the reader blocks until the signal pipe wakes it, and keeps the half.
  ASSERT_EQ(::write(interrupt_[1], "x", 1), 1);
  EXPECT_EQ(next(line), Status::interrupted);
  char byte;
  ASSERT_EQ(::read(interrupt_[0], &byte, 1), 1);

  put(" b\n\nwait 5");
  ASSERT_EQ(next(line), Status::line);
  EXPECT_EQ(line, "press b");
  ASSERT_EQ(next(line), Status::line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader_.lineNumber(), 3);
  closeScript();
  ASSERT_EQ(next(line), Status::line);  // the last line needs no line end
  EXPECT_EQ(line, "wait 5");
  EXPECT_EQ(next(line), Status::end);
  EXPECT_EQ(next(line), Status::end);
}

TEST(ScriptFile, ReportsAFileThatCannotBeOpened) {
  ScriptLineReader reader;
  std::string error;
  EXPECT_FALSE(reader.open("/nonexistent/keys.txt", error));
  EXPECT_NE(error.find("/nonexistent/keys.txt"), std::string::npos);
}

}  // namespace
}  // namespace karpo
