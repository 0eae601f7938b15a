#include "export/CameraInventory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/Ipv4.h"
#include "export/TextExportFile.h"
#include "export/TextSafety.h"

namespace orv {

const char* AddressCheckText(AddressTrust trust) {
  switch (trust) {
    case AddressTrust::kUnconfirmed:
      return "other sender";
    case AddressTrust::kNever:
      return "never";
    case AddressTrust::kConfirmed:
      break;
  }
  return "ok";
}

void WriteCameraListJson(std::ostream& out, const std::vector<CameraRecord*>& cameras) {
  out << "[";
  for (size_t i = 0; i < cameras.size(); ++i) {
    const CameraRecord& r = *cameras[i];
    auto str = [&](const char* key, const std::string& value, bool last = false) {
      out << "\"" << key << "\": \"" << JsonStringContent(value) << "\"" << (last ? "" : ", ");
    };
    out << (i ? ",\n " : "\n ") << "{";
    out << "\"origin\": " << static_cast<int>(r.origin) << ", ";
    str("local_address", r.local_address);
    str("name", r.name);
    str("model", r.model);
    str("ip_mode", r.ip_mode);
    str("ip_address", r.ip_address);
    out << "\"http_port\": " << r.http_port << ", ";
    str("mac_text", r.mac_text);
    str("serial_number", r.serial_number);
    str("firmware_version", r.firmware_version);
    str("firmware_date", r.firmware_date);
    // Why the firmware reads "Not Available", when it was asked for and not read.
    if (!r.firmware_reason.empty()) str("reason", r.firmware_reason);
    // Another MAC than the camera's answers at its address (nothing is sent there).
    if (!r.identity_doubt.empty()) str("mac_check", r.identity_doubt);
    str("subnet_mask", FormatDottedNet(r.subnet_mask));
    str("gateway", FormatDottedNet(r.gateway));
    str("mac", FormatMac(r.mac));
    if (r.location[0]) str("location", r.location);
    // An ONVIF camera's clock less the PC's, when it told its time.
    if (r.clock_known) out << "\"clock_offset_s\": " << r.clock_offset_s << ", ";
    // Whether the reply came from the address it names (see CameraRecord.h).
    str("reply_source", r.reply_source);
    str("address_check", AddressCheckText(r.address_trust));
    out << "\"found_by\": [";
    const auto found_by = FoundByNames(r.found_by);
    for (size_t k = 0; k < found_by.size(); ++k) out << (k ? ", " : "") << "\"" << found_by[k] << "\"";
    out << "]}";
  }
  out << (cameras.empty() ? "]\n" : "\n]\n");
}

void WriteInventoryJson(std::ostream& out, const InventoryHeader& header, const std::vector<CameraRecord*>& cameras) {
  out << "{\"format\": \"orvandel-inventory\", \"version\": " << kInventoryVersion << ",\n \"host\": \""
      << JsonStringContent(header.host) << "\",\n \"collected\": \"" << JsonStringContent(header.collected)
      << "\",\n \"adapters\": [";
  for (size_t i = 0; i < header.adapters.size(); ++i) {
    const InventoryAdapter& a = header.adapters[i];
    out << (i ? ", " : "") << "{\"name\": \"" << JsonStringContent(a.name) << "\", \"address\": \""
        << JsonStringContent(a.address) << "\", \"mask\": \"" << JsonStringContent(a.mask) << "\"}";
  }
  out << "],\n \"cameras\": ";
  WriteCameraListJson(out, cameras);
  out << "}\n";
}

std::string Rfc3339Utc(long long seconds_since_epoch) {
  const std::time_t t = static_cast<std::time_t>(seconds_since_epoch);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

bool WriteCameraListFile(const std::string& path, const std::vector<CameraRecord*>& cameras, std::string* error) {
  std::ostringstream text(std::ios::binary);
  WriteCameraListJson(text, cameras);
  return ReplaceWholeFile(path, text.str(), error);
}

namespace {

// "00:1A:2B:3C:4D:5E" of a MAC written with colons, dashes or neither, in either case; empty
// for all zeros; false when it is no MAC address.
bool NormalMac(const std::string& text, std::string& mac) {
  std::string digits;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (c != ':' && c != '-')
      return false;
  }
  if (digits.size() != 12) return false;
  mac.clear();
  if (digits == "000000000000") return true;
  for (size_t i = 0; i < 12; i += 2) mac += (i ? ":" : "") + digits.substr(i, 2);
  return true;
}

// A char pointer that tells how far the parser has read: the SAX events carry no position.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  CountingIterator(const char* at, const char** reach) : at_(at), reach_(reach) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    *reach_ = ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** reach_;
};

using Json = nlohmann::json;

// The events of a list, turned into its cameras as they come.
class InventoryReader final : public nlohmann::json_sax<Json> {
 public:
  InventoryReader(const std::string& text, const char** reach) : text_(text), reach_(reach) {}

  bool null() override { return Scalar("null", nullptr); }
  bool boolean(bool) override { return Scalar("a boolean", nullptr); }
  bool number_integer(number_integer_t) override { return Scalar("a number", nullptr); }
  bool number_unsigned(number_unsigned_t) override { return Scalar("a number", nullptr); }
  bool number_float(number_float_t, const string_t&) override { return Scalar("a number", nullptr); }
  bool string(string_t& value) override { return Scalar("a string", &value); }
  bool binary(binary_t&) override { return Scalar("binary data", nullptr); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) top_object_ = true;
    if (depth_ == camera_level_) {
      if (inventory.cameras.size() + inventory.without_mac >= kInventoryMaxCameras)
        return Fail("more than " + std::to_string(kInventoryMaxCameras) + " cameras");
      in_camera_ = true;
      camera_ = InventoryCamera{};
      camera_.line = LineHere();
      mac_given_ = false;
    }
    return Open();
  }
  bool key(string_t& key) override {
    if (top_object_ && depth_ == 1) top_key_ = key;
    if (in_camera_ && depth_ == camera_level_ + 1) camera_key_ = key;
    return true;
  }
  bool end_object() override {
    --depth_;
    if (in_camera_ && depth_ == camera_level_) {
      in_camera_ = false;
      if (!mac_given_) camera_.mac = mac_text_;
      mac_text_.clear();
      if (camera_.mac.empty()) {
        ++inventory.without_mac;
      } else {
        const auto [at, fresh] = lines_by_mac_.emplace(camera_.mac, camera_.line);
        if (!fresh) {
          error = Where(camera_.line) + "MAC " + camera_.mac + " is listed twice (first on line " +
                  std::to_string(at->second) + "): records that share a MAC cannot be compared by it";
          return false;
        }
        inventory.cameras.push_back(std::move(camera_));
      }
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == camera_level_) return Fail("a camera is an array, not an object");
    if (depth_ == 0) camera_level_ = 1;
    if (top_object_ && depth_ == 1 && top_key_ == "cameras" && camera_level_ < 0) camera_level_ = 2;
    return Open();
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    // The parser's reason, without what it quotes of the file.
    std::string reason = ex.what();
    if (const size_t at = reason.find(": ", reason.find("column")); at != std::string::npos) reason.erase(0, at + 2);
    if (const size_t at = reason.find("; last read"); at != std::string::npos) reason.erase(at);
    error = Where(position > 0 ? position - 1 : 0, true) + "not valid JSON (" + reason + ")";
    return false;
  }

  // After a parse that succeeded: whether the cameras were found at all.
  bool Finish() {
    if (camera_level_ > 0) return true;
    error = top_object_ ? "line 1: the object has no \"cameras\" array"
                        : "line 1: neither an array of cameras nor an object with a \"cameras\" array";
    return false;
  }

  Inventory inventory;
  std::string error;

 private:
  bool Open() {
    if (++depth_ > kInventoryMaxDepth) return Fail("nested more than " + std::to_string(kInventoryMaxDepth) + " deep");
    return true;
  }
  bool Scalar(const char* what, string_t* value) {
    if (depth_ == 0) return Fail("neither an array of cameras nor an object with a \"cameras\" array");
    if (depth_ == camera_level_) return Fail(std::string("a camera is ") + what + ", not an object");
    if (!in_camera_ || depth_ != camera_level_ + 1) return true;
    std::string* field = camera_key_ == "ip_address"         ? &camera_.ip_address
                         : camera_key_ == "name"             ? &camera_.name
                         : camera_key_ == "model"            ? &camera_.model
                         : camera_key_ == "firmware_version" ? &camera_.firmware_version
                                                             : nullptr;
    const bool mac = camera_key_ == "mac" || camera_key_ == "mac_text";
    if (!field && !mac) return true;
    if (!value) return Fail("\"" + camera_key_ + "\" is " + what + ", not a string");
    if (!mac) {
      *field = std::move(*value);
      return true;
    }
    // "mac" is the MAC that discover writes; "mac_text" (what the camera said) stands in
    // when a list has no "mac".
    std::string normal;
    if (!NormalMac(*value, normal)) {
      if (camera_key_ == "mac_text") return true;
      return Fail("\"mac\" is no MAC address");
    }
    if (camera_key_ == "mac") {
      camera_.mac = normal;
      mac_given_ = true;
    } else {
      mac_text_ = normal;
    }
    return true;
  }
  bool Fail(const std::string& what) {
    error = Where(Reached()) + what;
    return false;
  }
  // The last character read.
  size_t Reached() const {
    const auto read = static_cast<size_t>(*reach_ - text_.data());
    return read > 0 ? read - 1 : 0;
  }
  size_t LineHere() { return LineOf(Reached()); }
  // Lines are counted once, forward: the events come in the text's order.
  size_t LineOf(size_t offset) {
    for (; counted_ < offset && counted_ < text_.size(); ++counted_)
      if (text_[counted_] == '\n') {
        ++line_;
        line_start_ = counted_ + 1;
      }
    return line_;
  }
  std::string Where(size_t offset, bool column = false) {
    const size_t line = LineOf(offset);
    std::string where = "line " + std::to_string(line);
    if (column) where += ", column " + std::to_string(offset - line_start_ + 1);
    return where + ": ";
  }
  std::string Where(size_t line) const { return "line " + std::to_string(line) + ": "; }

  const std::string& text_;
  const char** reach_;
  int depth_ = 0;
  int camera_level_ = -1;  // the depth of the camera array's elements; -1 before it opens
  bool top_object_ = false;
  std::string top_key_;
  bool in_camera_ = false;
  std::string camera_key_;
  InventoryCamera camera_;
  bool mac_given_ = false;
  std::string mac_text_;
  std::map<std::string, size_t> lines_by_mac_;
  size_t counted_ = 0, line_ = 1, line_start_ = 0;
};

}  // namespace

bool ParseInventory(const std::string& text, Inventory& inventory, std::string& error) {
  inventory = Inventory{};
  if (text.size() > kInventoryMaxBytes) {
    error = "larger than " + std::to_string(kInventoryMaxBytes >> 20) + " MiB";
    return false;
  }
  const char* reach = text.data();
  InventoryReader reader(text, &reach);
  const CountingIterator first(text.data(), &reach), last(text.data() + text.size(), &reach);
  if (!Json::sax_parse(first, last, &reader) || !reader.Finish()) {
    error = reader.error.empty() ? "line 1: not valid JSON" : reader.error;
    return false;
  }
  inventory = std::move(reader.inventory);
  return true;
}

bool ReadInventoryFile(const std::string& path, Inventory& inventory, std::string& error) {
  // Non-blocking, so that a FIFO named by mistake is refused instead of waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "not a regular file";
    return false;
  }
  if (static_cast<unsigned long long>(info.st_size) > kInventoryMaxBytes) {
    ::close(fd);
    error = "larger than " + std::to_string(kInventoryMaxBytes >> 20) + " MiB";
    return false;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kInventoryMaxBytes) break;  // it grew while read
  }
  ::close(fd);
  return ParseInventory(text, inventory, error);
}

Inventory InventoryOf(const std::vector<CameraRecord*>& cameras) {
  Inventory inventory;
  for (const CameraRecord* r : cameras) {
    InventoryCamera c;
    c.mac = FormatKnownMac(r->mac);
    if (c.mac.empty()) {
      ++inventory.without_mac;
      continue;
    }
    c.ip_address = r->ip_address;
    c.name = r->name;
    c.model = r->model;
    c.firmware_version = r->firmware_version;
    inventory.cameras.push_back(std::move(c));
  }
  return inventory;
}

InventoryDiff CompareInventories(const Inventory& old_list, const Inventory& new_list) {
  // The first of a MAC counts (a file never has two; the program's own list may).
  std::map<std::string, const InventoryCamera*> before, after;
  for (const InventoryCamera& c : old_list.cameras) before.emplace(c.mac, &c);
  for (const InventoryCamera& c : new_list.cameras) after.emplace(c.mac, &c);
  InventoryDiff diff;
  for (const auto& [mac, old_camera] : before) {
    const auto found = after.find(mac);
    if (found == after.end()) {
      diff.gone.push_back(*old_camera);
      continue;
    }
    const InventoryCamera& new_camera = *found->second;
    CameraChange change{*old_camera, new_camera, old_camera->ip_address != new_camera.ip_address, {}};
    auto field = [&](const char* name, const std::string& a, const std::string& b) {
      if (a != b) change.fields.push_back({name, a, b});
    };
    field("firmware_version", old_camera->firmware_version, new_camera.firmware_version);
    field("name", old_camera->name, new_camera.name);
    field("model", old_camera->model, new_camera.model);
    if (change.moved || !change.fields.empty()) diff.changed.push_back(std::move(change));
  }
  for (const auto& [mac, new_camera] : after)
    if (!before.count(mac)) diff.added.push_back(*new_camera);
  return diff;
}

std::string DescribeFieldChanges(const std::vector<FieldChange>& fields) {
  std::string text;
  for (const FieldChange& f : fields) {
    const std::string word = f.field == "firmware_version" ? "firmware" : f.field;
    text += (text.empty() ? "" : ", ") + word + " \"" + f.old_value + "\" \u2192 \"" + f.new_value + "\"";
  }
  return text;
}

}  // namespace orv
