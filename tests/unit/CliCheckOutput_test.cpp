// What the command-line tool prints about checks and uploads: the progress on a terminal
// and on a pipe, the check column, and camera texts that try to steer the terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "CheckOutput.h"

namespace orv::cli {
namespace {

TEST(CliCheckOutput, ProgressOnAPipeIsOneLinePerTenPercent) {
  std::ostringstream err;
  UploadProgress progress(err, false, {"10.0.0.5", "10.0.0.6"});
  for (int percent : {0, 3, 9, 10, 47, 100}) progress.Update(0, percent);
  progress.Update(1, 100);
  progress.Finish();
  progress.Update(1, 50);  // nothing after the end
  EXPECT_EQ(err.str(), "10.0.0.5 0%\n10.0.0.5 10%\n10.0.0.5 40%\n10.0.0.5 100%\n10.0.0.6 100%\n");
}

TEST(CliCheckOutput, ProgressOnATerminalRewritesOneLine) {
  std::ostringstream err;
  UploadProgress progress(err, true, {"10.0.0.5", "10.0.0.6"});
  progress.Update(0, 20);
  progress.Update(1, 100);
  progress.Finish();
  const std::string text = err.str();
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;               // one line, ended once
  const std::string last = "\r\033[K10.0.0.5 20%  10.0.0.6 100%\n";  // the final state, redrawn
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

TEST(CliCheckOutput, RowsWithAndWithoutTheCheck) {
  CommandRow checked;
  checked.ip = "10.0.0.5";
  checked.result = "Success";
  checked.checked = true;
  checked.check.outcome = CheckOutcome::kUnchanged;
  checked.check.text = "still 3.1.9\x1b]0;x\x07";  // a camera's version text with a terminal escape
  checked.check.address = "10.0.0.5";
  checked.reason = "the check: kept the old firmware";
  CommandRow failed;
  failed.ip = "10.0.0.6";
  failed.mac = "00:1A:2B:3C:4D:5E";
  failed.result = "Fail";
  failed.reason = "the camera refused the command or did not answer";
  std::ostringstream text, json;
  PrintRowsText(text, {checked, failed});
  EXPECT_EQ(text.str(), "10.0.0.5\tSuccess\tstill 3.1.9\\x1b]0;x\\x07\n10.0.0.6\tFail\n");
  PrintRowsJson(json, {checked, failed});
  EXPECT_EQ(json.str(),
            "[\n  {\"ip\": \"10.0.0.5\", \"result\": \"Success\", \"check\": \"still 3.1.9\\u001b]0;x\\u0007\", "
            "\"outcome\": \"kept the old firmware\", \"address\": \"10.0.0.5\", \"mac\": \"\", "
            "\"reason\": \"the check: kept the old firmware\", \"changed\": false},\n"
            "  {\"ip\": \"10.0.0.6\", \"result\": \"Fail\", \"check\": \"\", \"outcome\": \"\", \"address\": "
            "\"10.0.0.6\", \"mac\": \"00:1A:2B:3C:4D:5E\", \"reason\": \"the camera refused the command or did not "
            "answer\", \"changed\": false}\n]\n");
  EXPECT_EQ(CheckSummaryLine({checked, failed}), "Check: 1 kept the old firmware");
  EXPECT_EQ(CheckSummaryLine({failed}), "");
}

}  // namespace
}  // namespace orv::cli
