#include "LabCameras.h"

#include <cstdio>
#include <fstream>

#include "NetLab.h"

namespace orv::lab {
namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char ch : s) {
    if (ch <= ' ' || ch == '%' || ch == '=' || ch == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

}  // namespace

std::string LabCamera::MacText() const {
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return buf;
}

std::string LabCamera::Line() const {
  std::string line = "name=" + Escape(name) + " model=" + Escape(model) + " serial=" + Escape(serial) +
                     " mac=" + MacText() + " flags=" + std::to_string(flags) + " ip=" + ip + " mask=" + mask +
                     " gw=" + (gateway.empty() ? "0.0.0.0" : gateway) + " port=" + std::to_string(port) +
                     " fw=" + Escape(firmware) + " fwdate=" + Escape(firmware_date);
  if (!extra.empty()) line += " " + extra;
  return line;
}

std::string LabCamera::IpModeText() const {
  if (flags & 1) return "static";
  if (flags & 2) return "dhcp";
  if (flags & 4) return "apipa";
  return "";
}

std::vector<LabCamera> MakeCameras(int network, int count, int first_host) {
  static const char* const kModels[] = {"OV-2100 Dome", "OV-3300-IR Bullet 4K Ultra Wide Lens", "PTZ", "Box"};
  static const uint32_t kFlags[] = {1, 2, 4, 3, 0, 1};
  static const uint16_t kPorts[] = {80, 8080, 0, 80, 65535};
  std::vector<LabCamera> cameras;
  for (int i = 0; i < count; ++i) {
    LabCamera c;
    char buf[32];
    std::snprintf(buf, sizeof buf, "Cam %d-%03d", network, i);
    c.name = buf;
    if (i % 7 == 3) c.name = "Entrance%Lobby=A";   // characters the description escapes
    if (i % 7 == 5) c.name = "정문 카메라";        // UTF-8, 16 bytes
    if (i % 11 == 6) c.name = "NameOfSixteen16!";  // fills the reply's whole name field
    c.model = kModels[i % 4];
    std::snprintf(buf, sizeof buf, "SN%02d%06d", network, i);
    c.serial = buf;
    const uint8_t mac[6] = {
        0x00, 0x1A, static_cast<uint8_t>(network), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0xE0};
    std::copy(mac, mac + 6, c.mac);
    c.flags = kFlags[i % 6];
    c.ip = SubnetAddress(network, first_host + i);
    c.gateway = SubnetAddress(network, 1);
    c.port = kPorts[i % 5];
    cameras.push_back(c);
  }
  return cameras;
}

bool WriteCameraFile(const std::string& path, const std::vector<LabCamera>& cameras) {
  std::ofstream out(path);
  out << "# lab cameras\n";
  for (const LabCamera& c : cameras) out << c.Line() << "\n";
  return static_cast<bool>(out);
}

NetworkPlace LabNetwork(int network) { return {SubnetAddress(network, 1), SubnetAddress(network, 2), 24}; }

NetLab::Network* StartCameras(NetLab& lab, const NetworkPlace& place, const std::vector<LabCamera>& cameras,
                              std::string* error, const std::vector<std::string>& camsim_args) {
  NetLab::Network* net = lab.AddNetwork(place.pc_address, place.cam_address, place.prefix, error);
  if (!net || !ServeCameras(lab, *net, cameras, error, camsim_args)) return nullptr;
  return net;
}

NetLab::Network* StartCameras(NetLab& lab, int network, const std::vector<LabCamera>& cameras, std::string* error,
                              const std::vector<std::string>& camsim_args) {
  return StartCameras(lab, LabNetwork(network), cameras, error, camsim_args);
}

bool ServeCameras(NetLab& lab, NetLab::Network& net, const std::vector<LabCamera>& cameras, std::string* error,
                  const std::vector<std::string>& camsim_args) {
  // The simulator reads its file as it starts; a running one must not see it half written.
  lab.StopCamsim(net);
  std::vector<std::string> args;
  if (!cameras.empty()) {
    const std::string file = lab.TempPath("cameras-" + net.ns + ".txt");
    if (!WriteCameraFile(file, cameras)) {
      if (error) *error = "cannot write " + file;
      return false;
    }
    args = {"--file", file};
  }
  args.insert(args.end(), camsim_args.begin(), camsim_args.end());
  return lab.StartCamsim(net, args, error);
}

}  // namespace orv::lab
