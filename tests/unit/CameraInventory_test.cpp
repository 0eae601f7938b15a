// Saved camera lists: read back with their faults' lines, and compared by MAC.
#include "export/CameraInventory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Diff.h"

namespace orv {
namespace {

// One camera object as discover --json writes it (the fields the comparison reads, and others).
std::string Camera(const std::string& mac, const std::string& ip, const std::string& name = "cam",
                   const std::string& model = "M1", const std::string& firmware = "3.2.1") {
  return "{\"origin\": 0, \"name\": \"" + name + "\", \"model\": \"" + model + "\", \"ip_address\": \"" + ip +
         "\", \"http_port\": 80, \"firmware_version\": \"" + firmware + "\", \"mac\": \"" + mac +
         "\", \"found_by\": [\"broadcast\"]}";
}

std::string List(const std::vector<std::string>& cameras) {
  std::string text = "[";
  for (size_t i = 0; i < cameras.size(); ++i) text += (i ? ",\n " : "\n ") + cameras[i];
  return text + "\n]\n";
}

const std::string kA = Camera("00:11:22:33:44:01", "10.0.0.1");
const std::string kB = Camera("00:11:22:33:44:02", "10.0.0.2");

struct DiffCase {
  const char* what;
  std::string old_text, new_text;
  std::vector<std::string> added, gone, moved, changed;  // MACs
  std::string fields;                                    // DescribeFieldChanges of the first changed
};

TEST(CameraInventory, ComparesByMac) {
  const DiffCase cases[] = {
      {"equal", List({kA, kB}), List({kB, kA}), {}, {}, {}, {}, ""},
      {"equal, as an inventory document",
       List({kA}),
       "{\"format\": 1, \"host\": \"pc\", \"adapters\": [{\"cameras\": 3}], \"cameras\": " + List({kA}) + "}",
       {},
       {},
       {},
       {},
       ""},
      {"new", List({kA}), List({kA, kB}), {"00:11:22:33:44:02"}, {}, {}, {}, ""},
      {"gone", List({kA, kB}), List({kB}), {}, {"00:11:22:33:44:01"}, {}, {}, ""},
      {"moved", List({kA}), List({Camera("00:11:22:33:44:01", "10.0.0.9")}), {}, {}, {"00:11:22:33:44:01"}, {}, ""},
      {"changed firmware",
       List({kA}),
       List({Camera("00:11:22:33:44:01", "10.0.0.1", "cam", "M1", "3.3.0")}),
       {},
       {},
       {},
       {"00:11:22:33:44:01"},
       "firmware \"3.2.1\" \u2192 \"3.3.0\""},
      {"changed name",
       List({kA}),
       List({Camera("00:11:22:33:44:01", "10.0.0.1", "door")}),
       {},
       {},
       {},
       {"00:11:22:33:44:01"},
       "name \"cam\" \u2192 \"door\""},
      {"changed model",
       List({kA}),
       List({Camera("00:11:22:33:44:01", "10.0.0.1", "cam", "M2")}),
       {},
       {},
       {},
       {"00:11:22:33:44:01"},
       "model \"M1\" \u2192 \"M2\""},
      {"moved and changed",
       List({kA}),
       List({Camera("00:11:22:33:44:01", "10.0.0.7", "door", "M2", "4")}),
       {},
       {},
       {"00:11:22:33:44:01"},
       {"00:11:22:33:44:01"},
       "firmware \"3.2.1\" \u2192 \"4\", name \"cam\" \u2192 \"door\", model \"M1\" \u2192 \"M2\""},
      {"a MAC in another spelling is the same camera",
       List({kA}),
       List({Camera("00-11-22-33-44-01", "10.0.0.1")}),
       {},
       {},
       {},
       {},
       ""},
      {"records without a MAC are left out",
       List({kA, Camera("00:00:00:00:00:00", "10.0.0.5")}),
       List({kA, "{\"ip_address\": \"10.0.0.6\"}"}),
       {},
       {},
       {},
       {},
       ""},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.what);
    Inventory before, after;
    std::string error;
    ASSERT_TRUE(ParseInventory(c.old_text, before, error)) << error;
    ASSERT_TRUE(ParseInventory(c.new_text, after, error)) << error;
    const InventoryDiff diff = CompareInventories(before, after);
    std::vector<std::string> added, gone, moved, changed;
    for (const auto& cam : diff.added) added.push_back(cam.mac);
    for (const auto& cam : diff.gone) gone.push_back(cam.mac);
    for (const auto& change : diff.changed) {
      if (change.moved) moved.push_back(change.new_camera.mac);
      if (!change.fields.empty()) changed.push_back(change.new_camera.mac);
    }
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(gone, c.gone);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(diff.Equal(), c.added.empty() && c.gone.empty() && c.moved.empty() && c.changed.empty());
    for (const auto& change : diff.changed) {
      if (!change.fields.empty()) {
        EXPECT_EQ(DescribeFieldChanges(change.fields), c.fields);
      }
    }
  }
}

TEST(CameraInventory, RecordsWithoutAMacAreCountedAndLeftOut) {
  Inventory inventory;
  std::string error;
  ASSERT_TRUE(
      ParseInventory(List({kA, Camera("00:00:00:00:00:00", "10.0.0.5"), "{\"name\": \"x\"}"}), inventory, error))
      << error;
  EXPECT_EQ(inventory.cameras.size(), 1u);
  EXPECT_EQ(inventory.without_mac, 2u);
  // Where "mac" is missing, the camera's own MAC text stands in.
  ASSERT_TRUE(ParseInventory("[{\"mac_text\": \"00:11:22:33:44:0a\"}]", inventory, error)) << error;
  ASSERT_EQ(inventory.cameras.size(), 1u);
  EXPECT_EQ(inventory.cameras[0].mac, "00:11:22:33:44:0A");
}

TEST(CameraInventory, BadListsAreRefusedWithTheirLine) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"[\n" + kA + ",\n" + kA + "\n]",
       "line 3: MAC 00:11:22:33:44:01 is listed twice (first on line 2): records that share a MAC cannot be compared "
       "by it"},
      {"[\n" + kA + ",\n {\"mac\": \"00:11\"}\n]", "line 3: \"mac\" is no MAC address"},
      {"[\n" + kA + ",\n {\"name\": 7}\n]", "line 3: \"name\" is a number, not a string"},
      {"[\n" + kA + ",\n \"camera\"\n]", "line 3: a camera is a string, not an object"},
      {"[\n {\"name\": \"a\",\n  \"model\" \"b\"}\n]",
       "line 3, column 13: not valid JSON (syntax error while parsing object separator - unexpected string literal; "
       "expected ':')"},
      {"[\n" + kA + ",\n",
       "line 3, column 1: not valid JSON (syntax error while parsing value - unexpected "
       "end of input; expected '[', '{', or a literal)"},
      {"{\"format\": 1}", "line 1: the object has no \"cameras\" array"},
      {"\"cameras\"", "line 1: neither an array of cameras nor an object with a \"cameras\" array"},
      {"[{\"x\": " + std::string(40, '[') + std::string(40, ']') + "}]", "line 1: nested more than 32 deep"},
  };
  for (const auto& c : cases) {
    Inventory inventory;
    std::string error;
    EXPECT_FALSE(ParseInventory(c.text, inventory, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(inventory.cameras.empty());
  }
}

TEST(CameraInventory, TooManyCamerasAreRefused) {
  std::string text = "[";
  for (size_t i = 0; i <= kInventoryMaxCameras; ++i) text += i ? ",{}" : "{}";
  text += "]";
  Inventory inventory;
  std::string error;
  EXPECT_FALSE(ParseInventory(text, inventory, error));
  EXPECT_EQ(error, "line 1: more than 100000 cameras");
}

TEST(CameraInventory, WhatDiscoverWritesReadsBack) {
  CameraRecordPtr r = CreateCameraRecord();
  CopyText(r->ip_address, "10.0.0.3");
  CopyText(r->name, "Gate \"north\"\x1b");
  CopyText(r->model, "M9");
  CopyText(r->firmware_version, "1.2");
  const uint8_t mac[6] = {0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  std::copy(mac, mac + 6, r->mac);
  std::ostringstream out;
  WriteCameraListJson(out, {r.get()});
  Inventory inventory;
  std::string error;
  ASSERT_TRUE(ParseInventory(out.str(), inventory, error)) << error;
  ASSERT_EQ(inventory.cameras.size(), 1u);
  EXPECT_EQ(inventory.cameras[0].mac, "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(inventory.cameras[0].name, "Gate \"north\"\x1b");
  EXPECT_EQ(inventory.cameras[0].ip_address, "10.0.0.3");
  EXPECT_EQ(inventory.cameras[0].model, "M9");
  EXPECT_EQ(inventory.cameras[0].firmware_version, "1.2");
  EXPECT_TRUE(CompareInventories(inventory, InventoryOf({r.get()})).Equal());
}

TEST(CameraInventory, TheTableEscapesCameraText) {
  Inventory before, after;
  std::string error;
  ASSERT_TRUE(ParseInventory(List({kA}), before, error));
  ASSERT_TRUE(ParseInventory(List({Camera("00:11:22:33:44:01", "10.0.0.1", "x\\u001b[2J")}), after, error));
  std::ostringstream out;
  cli::PrintDiffTable(out, CompareInventories(before, after));
  EXPECT_EQ(out.str(),
            "changed  00:11:22:33:44:01  10.0.0.1  name \"cam\" \u2192 \"x\\x1b[2J\"\n"
            "0 new, 0 gone, 0 moved, 1 changed\n");
}

}  // namespace
}  // namespace orv
