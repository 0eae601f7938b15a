#pragma once
// The keys of the HTTPS cameras we have talked to, pinned on first use and kept by MAC in
// the state folder's `known_cameras` file (ssh's known_hosts is the model), and the one
// decision every HTTPS exchange makes before its first request byte (JudgeCameraKey).
//
// The file: one camera a line, "MAC SHA256:KEY ADDRESS DATE", the MAC as FormatMac writes it,
// KEY the unpadded base64 of the SHA-256 of the certificate's public key (its DER
// SubjectPublicKeyInfo), ADDRESS where the camera was when it was pinned and DATE the day
// (UTC, YYYY-MM-DD); '#' starts a comment line. Lines that are not of that form are kept as
// they are when the file is rewritten, and otherwise ignored. At most kMaxFileBytes: a larger
// file is not read, and then no HTTPS camera without a trusted chain is accepted (nothing is
// pinned or overwritten either).
//
// Several processes (the app, a CLI run) may share the file. Every look-up first re-reads
// it when it changed on disk (its inode, size or time), so a pin one process made or removed
// is seen by the next exchange of the others. A change (a new pin, a forgotten one) re-reads
// the file and rewrites it whole (ReplaceStateFile) with just that change applied, under this
// object's lock: within a process nothing is lost; between processes a change is lost only
// when another process rewrites the file between this one's re-read and its rename, the
// last writer winning (a lost first-use pin is simply made again at the next exchange).
//
// Threads: any thread may call any member; one mutex guards the entries and the file's
// writes. No secret is ever in the file: a public key's hash is not one.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct KnownKey {
  std::string mac;          // "02:00:00:00:00:0A"
  std::string fingerprint;  // "SHA256:..."
  std::string address;      // where it was when pinned
  std::string date;         // "2025-01-31"
  bool operator==(const KnownKey&) const = default;
};

// A camera whose key was refused for not being the pinned one, as the front ends show it.
struct KeyRefusal {
  std::string mac;
  std::string address;
  std::string pinned;
  std::string presented;
};

// One line of the file as read: a pin, or any other line kept as it was.
struct KnownCamerasLine {
  std::optional<KnownKey> key;
  std::string text;  // the line itself (without its '\n')
};

// The lines of `text`; `bad` counts lines that are neither a pin, a comment nor blank.
std::vector<KnownCamerasLine> ParseKnownCameras(std::string_view text, int* bad = nullptr);
std::string FormatKnownKey(const KnownKey& key);
std::string FormatKnownCameras(const std::vector<KnownCamerasLine>& lines);
// "SHA256:" followed by 43 base64 characters (a SHA-256 without padding).
bool IsKeyFingerprint(std::string_view text);
// `text` as FormatMac writes a MAC ("02:00:00:00:00:0A", from ':' or '-' and any case); empty
// when it is no MAC.
std::string NormalizeMacText(std::string_view text);

class KnownCameras {
 public:
  static constexpr size_t kMaxFileBytes = 1024 * 1024;

  // `path` empty: the pins live in memory only (tests, clients without a session).
  explicit KnownCameras(std::string path = {});
  KnownCameras(const KnownCameras&) = delete;
  KnownCameras& operator=(const KnownCameras&) = delete;

  const std::string& Path() const { return path_; }

  // The key pinned for `mac`; nullopt when none. False (with `error`) when the file cannot
  // be read.
  bool Pinned(const std::string& mac, std::optional<std::string>& fingerprint, std::string& error);
  // Pins `fingerprint` for `mac`, which must have none yet (an existing pin is left as it
  // is and reported in `existing`). False with `error` when the file cannot be read or
  // written.
  bool PinFirstUse(const KnownKey& key, std::optional<std::string>& existing, std::string& error);
  // Removes the pins of `macs`, and those pinned at one of `addresses`; `removed` gets them.
  bool Forget(const std::vector<std::string>& macs, const std::vector<std::string>& addresses,
              std::vector<KnownKey>& removed, std::string& error);
  // Every pin, in the file's order.
  bool Keys(std::vector<KnownKey>& keys, std::string& error);

  // The refusals of changed keys since they were last taken, in memory only (the front ends
  // show them after a batch or a discovery): the latest per MAC, at most kMaxRefusals.
  static constexpr size_t kMaxRefusals = 4096;
  void NoteRefusal(KeyRefusal refusal);
  std::optional<KeyRefusal> Refusal(const std::string& mac);
  void ClearRefusal(const std::string& mac);
  std::vector<KeyRefusal> TakeRefusals();

 private:
  // Re-reads the file when it changed on disk (always when `force`). Called with mutex_ held.
  bool Refresh(bool force, std::string& error);
  bool Write(std::string& error);

  const std::string path_;
  std::mutex mutex_;
  std::vector<KnownCamerasLine> lines_;  // guarded by mutex_
  bool loaded_ = false;                  // guarded by mutex_
  // What the file was when last read (guarded by mutex_).
  ino_t inode_ = 0;
  off_t size_ = -1;
  int64_t mtime_ns_ = -1;
  std::map<std::string, KeyRefusal> refusals_;  // by MAC; guarded by mutex_
};

// How a client meets a camera's HTTPS: the pins it checks (not owned; null: the client's
// own, in memory), the MAC the camera is known by (empty: not known) and HTTPS first.
struct TlsTrust {
  KnownCameras* known = nullptr;
  std::string mac;
  bool https_first = false;
};

// What an HTTPS exchange makes of the key it was shown, before its first request byte.
enum class KeyVerdict {
  kTrustedChain,  // chains to the system's trust store and names the address: no pin
  kPinnedNow,     // first use: pinned for the camera's MAC
  kPinMatches,    // the key pinned for the MAC
  kNoMac,         // no MAC known yet, so no pin to check or make (see JudgeCameraKey)
  kKeyChanged,    // another key than the pinned one: nothing may be sent
  kStoreError,    // the pins could not be read or written: nothing may be sent
};

struct KeyJudgement {
  KeyVerdict verdict = KeyVerdict::kStoreError;
  std::string pinned;  // kKeyChanged: the key that was pinned
  std::string mac;     // judged without a MAC: the MAC of the pin made at the address
  std::string error;   // kStoreError
};

// The decision, in order: a trusted chain that names the address; else by the pin of `mac`
// (first use pins it). Without a MAC (the first query of an address in a range scan, which
// is what tells the MAC) the pins made at `address` are judged instead: one with this key
// matches, only others mean the key changed (nothing is sent). With no pin at the address
// the verdict is kNoMac, a first contact: the exchange goes on without the camera's own
// (per-MAC) credentials, and the caller checks the key against the MAC the answer names
// (JudgeCameraKey again, with that MAC) before it believes the answer.
KeyJudgement JudgeCameraKey(KnownCameras& store, bool chain_trusted, const std::string& mac,
                            const std::string& fingerprint, const std::string& address);

// The text of a refused changed key, for the user: what changed and how to accept the new one.
std::string KeyChangedText(const std::string& mac, const std::string& pinned, const std::string& now);

// Today's date in UTC, as the file keeps it.
std::string TodayUtc();

}  // namespace orv
