#pragma once
// Camera descriptions for the simulator, kept by the tests so that they can say exactly
// what the program under test must find, and the lab fixture that starts them on a network
// of a NetLab: a test states only its cameras, its network and the simulator's arguments.
// Plain C++ like NetLab, so the benchmarks and the simulator's own tests can use it too.
//
// One thread: the lab's (see NetLab).

#include <cstdint>
#include <string>
#include <vector>

#include "NetLab.h"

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

// Where a camera network sits: the PC's adapter, the camera namespace's own address, and
// the prefix length of the subnet both share.
struct NetworkPlace {
  std::string pc_address;
  std::string cam_address;
  int prefix = 24;
};
// Network `network` of the lab: the PC at 10.61.N.1, the camera namespace at 10.61.N.2, a /24.
NetworkPlace LabNetwork(int network);

// The lab fixture: "start these cameras on this network". Adds the network, writes the
// cameras' description file (one per network, in the lab's folder) and starts the simulator
// with it and with `camsim_args`, waiting until it is ready. With no cameras no file is
// given, for simulators that make their own (--generate). nullptr with `error` set.
NetLab::Network* StartCameras(NetLab& lab, const NetworkPlace& place, const std::vector<LabCamera>& cameras,
                              std::string* error, const std::vector<std::string>& camsim_args = {});
NetLab::Network* StartCameras(NetLab& lab, int network, const std::vector<LabCamera>& cameras, std::string* error,
                              const std::vector<std::string>& camsim_args = {});
// (Re)starts the simulator of a network that is already there with `cameras`: a running one
// is stopped before the file is rewritten. False with `error` set.
bool ServeCameras(NetLab& lab, NetLab::Network& net, const std::vector<LabCamera>& cameras, std::string* error,
                  const std::vector<std::string>& camsim_args = {});

}  // namespace orv::lab
