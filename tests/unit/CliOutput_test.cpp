#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CameraOutput.h"

namespace orv::cli {
namespace {

std::vector<CameraRecordPtr> TwoCameras() {
  std::vector<CameraRecordPtr> cameras;
  for (const char* name : {"\xEC\xA0\x95\xEB\xAC\xB8", "Lobby"}) {  // "정문" (two wide characters), "Lobby"
    CameraRecordPtr r = CreateCameraRecord();
    CopyText(r->ip_address, "10.0.0.5");
    CopyText(r->name, name);
    CopyText(r->model, "M");
    r->http_port = 80;
    cameras.push_back(std::move(r));
  }
  return cameras;
}

// In a terminal, Hangul takes two columns: the columns after a Hangul name must still line up.
TEST(CliOutput, TableAlignsWideCharacters) {
  std::ostringstream out;
  PrintCameras(out, OutputFormat::kTable, TwoCameras());
  std::istringstream lines(out.str());
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  // "IP" is 8 columns wide, "Name" 5 ("Lobby"); "정문" takes 4 columns, so it gets one more space.
  EXPECT_EQ(first.substr(0, 10 + 6 + 3 + 1), "10.0.0.5  \xEC\xA0\x95\xEB\xAC\xB8   M");
  EXPECT_EQ(second.substr(0, 10 + 5 + 2 + 1), "10.0.0.5  Lobby  M");
}

TEST(CliOutput, TsvIsTheTextExportFormat) {
  std::ostringstream out;
  PrintCameras(out, OutputFormat::kTsv, TwoCameras());
  EXPECT_EQ(out.str(),
            "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\tFirmware Ver\tFirmware UpdateTime\tCmd "
            "Result\r\n"
            "10.0.0.5\t\xEC\xA0\x95\xEB\xAC\xB8\tM\t\t80\t\t\t\t\t\r\n"
            "10.0.0.5\tLobby\tM\t\t80\t\t\t\t\t\r\n"
            "\r\n");
}

}  // namespace
}  // namespace orv::cli
