#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CameraOutput.h"
#include "export/CameraColumns.h"
#include "export/TextExportFile.h"

namespace orv::cli {
namespace {

// The records as the CLI prints them: plain pointers into what a session holds.
std::vector<CameraRecord*> Pointers(const std::vector<CameraRecordPtr>& records) {
  std::vector<CameraRecord*> out;
  for (const CameraRecordPtr& r : records) out.push_back(r.get());
  return out;
}

std::vector<CameraRecordPtr> TwoCameras() {
  std::vector<CameraRecordPtr> cameras;
  for (const char* name : {"\xEC\xA0\x95\xEB\xAC\xB8", "Lobby"}) {  // "정문" (two wide characters), "Lobby"
    CameraRecordPtr r = CreateCameraRecord();
    CopyText(r->ip_address, "10.0.0.5");
    CopyText(r->name, name);
    CopyText(r->model, "M");
    r->http_port = 80;
    r->found_by = cameras.empty() ? kFoundByBroadcast | kFoundByOnvif : kFoundByBroadcast;
    cameras.push_back(std::move(r));
  }
  return cameras;
}

// In a terminal, Hangul takes two columns: the columns after a Hangul name must still line up.
TEST(CliOutput, TableAlignsWideCharacters) {
  std::ostringstream out;
  const auto two = TwoCameras();
  PrintCameras(out, OutputFormat::kTable, Pointers(two));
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
  const auto two = TwoCameras();
  PrintCameras(out, OutputFormat::kTsv, Pointers(two));
  EXPECT_EQ(out.str(),
            "IP\tName\tModel\tIP Mode\tHttp Port\tMAC Address\tSerial No\tFirmware Ver\tFirmware UpdateTime\tCmd "
            "Result\tFound By\tCheck\tClock\r\n"
            "10.0.0.5\t\xEC\xA0\x95\xEB\xAC\xB8\tM\t\t80\t\t\t\t\t\tbroadcast, onvif\t\t\r\n"
            "10.0.0.5\tLobby\tM\t\t80\t\t\t\t\t\tbroadcast\t\t\r\n"
            "\r\n");
}

CameraRecordPtr Named(const std::string& name) {
  CameraRecordPtr r = CreateCameraRecord();
  CopyText(r->ip_address, "10.0.0.7");
  CopyText(r->name, name.c_str());
  CopyText(r->model, "M");
  r->http_port = 80;
  r->found_by = kFoundByBroadcast;
  return r;
}

// A spreadsheet opening the --tsv output runs none of the cameras' names: each cell is
// guarded as the app's text export guards it, and the output is that file's text, byte for
// byte. A row keeps its ten cells, then how the camera was found and the (empty) check.
TEST(CliOutput, TsvGuardsFormulasAsTheTextExportFile) {
  struct Case {
    std::string name;
    std::string cell;
  };
  const Case cases[] = {{"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
                        {"=cmd|x", "'=cmd|x"},
                        {"+1", "'+1"},
                        {"-2+3", "'-2+3"},
                        {"@SUM(A1)", "'@SUM(A1)"},
                        {"-", "-"},
                        {"a=b", "a=b"},
                        {"=a\tb", "'=a b"}};
  char dir[] = "/tmp/orv-cli-tsv-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/list.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CameraRecordPtr> cameras;
    cameras.push_back(Named(c.name));
    std::ostringstream out;
    PrintCameras(out, OutputFormat::kTsv, Pointers(cameras));
    const std::string text = out.str();
    const size_t first = text.find("\r\n") + 2;
    const std::string row = text.substr(first, text.find("\r\n", first) - first);
    EXPECT_EQ(row, "10.0.0.7\t" + c.cell + "\tM\t\t80\t\t\t\t\t\tbroadcast\t\t");
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 12);

    const auto cells = CameraCellTexts(*cameras[0]);
    std::vector<std::string> headers(kColumnHeaders.begin(), kColumnHeaders.end());
    headers.insert(headers.end(), {"Found By", "Check", "Clock"});
    std::vector<std::string> row_cells(cells.begin(), cells.end());
    row_cells.insert(row_cells.end(), {"broadcast", "", ""});
    ASSERT_TRUE(WriteTextExportFile(path, headers, {row_cells}));
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(file), {}));
  }
  ::unlink(path.c_str());
  ::rmdir(dir);
}

// A right-to-left override in a name would show the rest of the table's line backwards.
TEST(CliOutput, TableEscapesBidiControls) {
  std::vector<CameraRecordPtr> cameras;
  cameras.push_back(Named("gate\xE2\x80\xAEgpj.exe"));
  cameras.push_back(Named("\xE2\x81\xA7x\xE2\x80\x8F"));
  std::ostringstream out;
  PrintCameras(out, OutputFormat::kTable, Pointers(cameras));
  const std::string text = out.str();
  EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos) << text;
  EXPECT_NE(text.find("10.0.0.7  gate\\xe2\\x80\\xaegpj.exe    M"), std::string::npos) << text;
  EXPECT_NE(text.find("10.0.0.7  \\xe2\\x81\\xa7x\\xe2\\x80\\x8f"), std::string::npos) << text;
}

}  // namespace
}  // namespace orv::cli
