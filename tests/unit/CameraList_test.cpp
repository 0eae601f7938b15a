// The session's list of cameras: ids, the duplicate check, and records that a batch still
// holds when a new discovery clears the list.
#include "model/CameraList.h"

#include <gtest/gtest.h>

#include <thread>

namespace orv {
namespace {

CameraRecordPtr NewCamera(const char* ip, uint8_t last_mac_byte) {
  CameraRecordPtr r = CreateCameraRecord();
  CopyText(r->ip_address, ip);
  r->mac[0] = 2;
  r->mac[5] = last_mac_byte;
  return r;
}

TEST(CameraList, GivesIdsInArrivalOrderAndFindsByThem) {
  CameraList list;
  EXPECT_EQ(list.Add(NewCamera("10.0.0.1", 1)), 1u);
  EXPECT_EQ(list.Add(NewCamera("10.0.0.2", 2)), 2u);
  EXPECT_EQ(list.Add(nullptr), 0u);  // ignored
  const std::vector<CameraRecord*> records = list.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->id, 1u);
  EXPECT_EQ(records[1]->id, 2u);
  EXPECT_EQ(list.Find(2).get(), records[1]);
  EXPECT_EQ(list.Find(3), nullptr);

  CameraRecord same;
  CopyText(same.ip_address, "10.0.0.2");
  same.mac[0] = 2;
  same.mac[5] = 2;
  EXPECT_TRUE(list.Contains(same));
  same.mac[5] = 9;
  EXPECT_FALSE(list.Contains(same));

  // A cleared list forgets the identities but never reuses an id.
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Find(1), nullptr);
  list.Add(NewCamera("10.0.0.1", 1));
  EXPECT_EQ(list.Records()[0]->id, 3u);
}

// What a batch holds outlives a Clear (a new discovery), and is freed when the batch lets go.
TEST(CameraList, HeldRecordsOutliveAClear) {
  CameraList list;
  list.Add(NewCamera("10.0.0.1", 1));
  list.Add(NewCamera("10.0.0.2", 2));
  CameraRecord stranger;
  std::vector<CameraRecord*> wanted = list.Records();
  wanted.push_back(&stranger);
  std::vector<std::shared_ptr<CameraRecord>> held = list.Hold(wanted);
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0].get(), wanted[0]);
  EXPECT_EQ(held[1].get(), wanted[1]);
  EXPECT_EQ(held[2], nullptr);  // not the list's

  std::weak_ptr<CameraRecord> watch = held[0];
  std::thread discovery([&] {
    list.Clear();
    list.Add(NewCamera("10.0.0.3", 3));
  });
  discovery.join();
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(held[0]->ip_address, "10.0.0.1");  // still whole
  held.clear();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace orv
