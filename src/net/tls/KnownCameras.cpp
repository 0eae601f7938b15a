#include "net/tls/KnownCameras.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/StateFiles.h"

namespace orv {
namespace {

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The blank-separated words of `line`.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool IsDottedAddress(std::string_view text) {
  if (text.empty() || text.size() > 15) return false;
  for (char c : text)
    if (c != '.' && (c < '0' || c > '9')) return false;
  return true;
}

}  // namespace

std::string NormalizeMacText(std::string_view text) {
  if (text.size() != 17) return {};
  std::string mac(text);
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i % 3 == 2) {
      if (mac[i] != ':' && mac[i] != '-') return {};
      mac[i] = ':';
    } else {
      if (!std::isxdigit(static_cast<unsigned char>(mac[i]))) return {};
      mac[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mac[i])));
    }
  }
  return mac;
}

bool IsKeyFingerprint(std::string_view text) {
  if (text.size() != 7 + 43 || text.substr(0, 7) != "SHA256:") return false;
  for (char c : text.substr(7))
    if (!IsBase64Char(c)) return false;
  return true;
}

std::vector<KnownCamerasLine> ParseKnownCameras(std::string_view text, int* bad) {
  std::vector<KnownCamerasLine> lines;
  if (bad) *bad = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    KnownCamerasLine entry;
    entry.text = std::string(line);
    const std::vector<std::string_view> words = Words(line);
    if (!words.empty() && words[0][0] != '#') {
      const std::string mac = NormalizeMacText(words[0]);
      if (words.size() == 4 && !mac.empty() && IsKeyFingerprint(words[1]) && IsDottedAddress(words[2]) &&
          IsDate(words[3]))
        entry.key = KnownKey{mac, std::string(words[1]), std::string(words[2]), std::string(words[3])};
      else if (bad)
        ++*bad;
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

std::string FormatKnownKey(const KnownKey& key) {
  return key.mac + " " + key.fingerprint + " " + key.address + " " + key.date;
}

std::string FormatKnownCameras(const std::vector<KnownCamerasLine>& lines) {
  std::string text;
  for (const KnownCamerasLine& line : lines) text.append(line.key ? FormatKnownKey(*line.key) : line.text) += '\n';
  return text;
}

std::string TodayUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[16];
  if (std::strftime(text, sizeof text, "%Y-%m-%d", &tm) == 0) return "1970-01-01";
  return text;
}

std::string KeyChangedText(const std::string& mac, const std::string& pinned, const std::string& now) {
  return "the camera's certificate key changed (pinned " + pinned + ", now " + now +
         "): run orvandel-cli forget-certificate " + mac + " to accept the new one";
}

KnownCameras::KnownCameras(std::string path) : path_(std::move(path)) {}

bool KnownCameras::Refresh(bool force, std::string& error) {
  if (path_.empty()) return true;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = path_ + ": " + std::strerror(errno);
      return false;
    }
    // No file (yet, or any more): no pins.
    lines_.clear();
    loaded_ = true;
    inode_ = 0;
    size_ = -1;
    mtime_ns_ = -1;
    return true;
  }
  const int64_t mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (!force && loaded_ && st.st_ino == inode_ && st.st_size == size_ && mtime_ns == mtime_ns_) return true;
  std::string text;
  if (!ReadSmallFile(path_, kMaxFileBytes, text, error)) {
    if (error.empty()) error = path_ + ": larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
    loaded_ = false;
    return false;
  }
  lines_ = ParseKnownCameras(text);
  loaded_ = true;
  inode_ = st.st_ino;
  size_ = st.st_size;
  mtime_ns_ = mtime_ns;
  return true;
}

bool KnownCameras::Write(std::string& error) {
  if (path_.empty()) return true;
  const std::string text = FormatKnownCameras(lines_);
  if (text.size() > kMaxFileBytes) {
    error = path_ + ": would grow past " + std::to_string(kMaxFileBytes / 1024) + " KiB";
    return false;
  }
  if (!EnsureStateDirectory(error) || !ReplaceStateFile(path_, text, error)) return false;
  // Read back at the next look-up only if someone else writes it meanwhile.
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    inode_ = st.st_ino;
    size_ = st.st_size;
    mtime_ns_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  return true;
}

bool KnownCameras::Pinned(const std::string& mac, std::optional<std::string>& fingerprint, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  fingerprint.reset();
  if (!Refresh(false, error)) return false;
  for (const KnownCamerasLine& line : lines_)
    if (line.key && line.key->mac == mac) {
      fingerprint = line.key->fingerprint;
      return true;
    }
  return true;
}

bool KnownCameras::PinFirstUse(const KnownKey& key, std::optional<std::string>& existing, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  existing.reset();
  if (!Refresh(true, error)) return false;
  for (const KnownCamerasLine& line : lines_)
    if (line.key && line.key->mac == key.mac) {
      existing = line.key->fingerprint;
      return true;
    }
  lines_.push_back(KnownCamerasLine{key, FormatKnownKey(key)});
  if (Write(error)) return true;
  lines_.pop_back();
  return false;
}

bool KnownCameras::Forget(const std::vector<std::string>& macs, const std::vector<std::string>& addresses,
                          std::vector<KnownKey>& removed, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  removed.clear();
  if (!Refresh(true, error)) return false;
  std::vector<KnownCamerasLine> kept;
  for (KnownCamerasLine& line : lines_) {
    bool named = false;
    if (line.key) {
      for (const std::string& mac : macs) named = named || line.key->mac == mac;
      for (const std::string& address : addresses) named = named || line.key->address == address;
    }
    if (named)
      removed.push_back(*line.key);
    else
      kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
  for (const KnownKey& key : removed) refusals_.erase(key.mac);
  if (removed.empty()) return true;
  if (Write(error)) return true;
  loaded_ = false;  // the file still holds them: read it again next time
  return false;
}

bool KnownCameras::Keys(std::vector<KnownKey>& keys, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  keys.clear();
  if (!Refresh(false, error)) return false;
  for (const KnownCamerasLine& line : lines_)
    if (line.key) keys.push_back(*line.key);
  return true;
}

void KnownCameras::NoteRefusal(KeyRefusal refusal) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (refusals_.size() >= kMaxRefusals && !refusals_.count(refusal.mac)) return;
  refusals_[refusal.mac] = std::move(refusal);
}

std::optional<KeyRefusal> KnownCameras::Refusal(const std::string& mac) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = refusals_.find(mac);
  if (it == refusals_.end()) return std::nullopt;
  return it->second;
}

void KnownCameras::ClearRefusal(const std::string& mac) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusals_.erase(mac);
}

std::vector<KeyRefusal> KnownCameras::TakeRefusals() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<KeyRefusal> all;
  for (auto& [mac, refusal] : refusals_) all.push_back(std::move(refusal));
  refusals_.clear();
  return all;
}

KeyJudgement JudgeCameraKey(KnownCameras& store, bool chain_trusted, const std::string& mac,
                            const std::string& fingerprint, const std::string& address) {
  KeyJudgement judgement;
  if (chain_trusted) {
    judgement.verdict = KeyVerdict::kTrustedChain;
    return judgement;
  }
  if (fingerprint.empty()) {
    judgement.error = "the camera showed no certificate";
    return judgement;
  }
  if (mac.empty()) {
    // No MAC yet (the first query of a range scan): the pins made at this address stand for
    // it. This key among them: that camera again. Only others: the key changed there, and
    // nothing may be sent. None: a first contact.
    std::vector<KnownKey> keys;
    if (!store.Keys(keys, judgement.error)) return judgement;
    const KnownKey* other = nullptr;
    for (const KnownKey& key : keys) {
      if (key.address != address) continue;
      if (key.fingerprint == fingerprint) {
        judgement.verdict = KeyVerdict::kPinMatches;
        judgement.mac = key.mac;
        return judgement;
      }
      other = &key;
    }
    if (other) {
      judgement.verdict = KeyVerdict::kKeyChanged;
      judgement.pinned = other->fingerprint;
      judgement.mac = other->mac;
      return judgement;
    }
    judgement.verdict = KeyVerdict::kNoMac;
    return judgement;
  }
  std::optional<std::string> pinned;
  if (!store.Pinned(mac, pinned, judgement.error)) return judgement;
  if (!pinned) {
    if (!store.PinFirstUse(KnownKey{mac, fingerprint, address, TodayUtc()}, pinned, judgement.error)) return judgement;
    if (!pinned) {
      judgement.verdict = KeyVerdict::kPinnedNow;
      return judgement;
    }
    // Another thread or process pinned it meanwhile: compared with that one.
  }
  if (*pinned == fingerprint) {
    judgement.verdict = KeyVerdict::kPinMatches;
  } else {
    judgement.verdict = KeyVerdict::kKeyChanged;
    judgement.pinned = *pinned;
  }
  return judgement;
}

}  // namespace orv
