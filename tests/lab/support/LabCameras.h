#pragma once
// Camera descriptions for the simulator, kept by the tests so that they can say exactly
// what the program under test must find.

#include <cstdint>
#include <string>
#include <vector>

namespace orv::lab {

struct LabCamera {
  std::string name;
  std::string model;
  std::string serial;
  uint8_t mac[6] = {};
  uint32_t flags = 1;
  std::string ip;
  std::string mask = "255.255.255.0";
  std::string gateway;
  uint16_t port = 80;
  std::string firmware = "3.2.1";
  std::string firmware_date = "2024-01-15";
  std::string extra;  // more simulator fields (misbehaviour), appended as given

  std::string MacText() const;
  // The description line the simulator reads (text fields %-escaped).
  std::string Line() const;
  // What the list shows in "IP Mode" for these flags.
  std::string IpModeText() const;
};

// `count` varied cameras at consecutive addresses of network `network` (10.61.N.first...),
// with distinct MACs (the network number in the MAC) and serials.
std::vector<LabCamera> MakeCameras(int network, int count, int first_host = 10);

// Writes the cameras as a description file; false on failure.
bool WriteCameraFile(const std::string& path, const std::vector<LabCamera>& cameras);

}  // namespace orv::lab
