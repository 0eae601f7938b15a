#pragma once
// The new passwords of a set-password batch: the plan that carries them to the jobs, the
// generator of strong ones, and the rule of what a new password may be.
//
// A password lives only here and in the requests that carry it: never in a record, a log,
// an error text or the change log. The plan's copy inside a BatchRun is wiped when the run
// ends (BatchRun.h); the front ends wipe their own once they have stored what the check saw.
//
// Threads: a PasswordPlan is written before its run starts and read by the run's jobs
// (const); GeneratePassword and the checks touch nothing shared (RAND_bytes is thread-safe).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/CameraRecord.h"

namespace orv {

struct PasswordPlan {
  std::string user;  // the camera account whose password changes
  // One password for every camera, or one per camera in the order of the run's cameras.
  std::vector<std::string> passwords;
  // The user's word that the new password may travel over plain HTTP, where anyone on the
  // network can read it (both protocols carry it in the body). A camera whose own account
  // has that word for Basic (DeviceCredentials::plain_basic) needs no other.
  bool plain_http = false;

  // The new password of the k-th camera; null when there is none.
  const std::string* For(size_t k) const;
  // Overwrites every password's bytes (OPENSSL_cleanse) and empties the list.
  void Wipe();
};

// Whether a new password for `camera` would travel over plain HTTP, readable by anyone on
// the network (both protocols carry it in the request): an ONVIF camera whose device service
// is not https://, any other unless its port speaks HTTPS or `https_first` tries 443 first.
// Such a camera gets it only with the user's word (PasswordPlan::plain_http, or its own
// account's plain_basic).
bool PasswordTravelsInClear(const CameraRecord& camera, bool https_first);

// The alphabet of generated passwords: letters and digits that no one mistakes for another
// when reading one aloud or off a screen (no 0/O/o, 1/l/I).
inline constexpr std::string_view kPasswordAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
inline constexpr size_t kGeneratedPasswordLength = 20;  // about 116 bits

// A new password of `length` characters (at least 18) of kPasswordAlphabet, drawn without bias
// from RAND_bytes, with at least one upper-case letter, one lower-case letter and one digit
// (which many cameras demand). False (and `out` empty) when libcrypto gives no random bytes.
bool GeneratePassword(std::string& out, size_t length = kGeneratedPasswordLength);
// `count` distinct generated passwords; false (none kept) when one could not be made.
bool GeneratePasswords(size_t count, std::vector<std::string>& out);

// Whether `password` may be a camera's new password: 1 to 64 bytes of valid UTF-8, no control
// character (XML cannot carry most of them, and a netrc line none). False with `reason` for
// the user (never quoting the password).
bool AcceptablePassword(std::string_view password, std::string& reason);
// The same for the account's user name (1 to 64 bytes, no control character or blank).
bool AcceptableUserName(std::string_view user, std::string& reason);

}  // namespace orv
