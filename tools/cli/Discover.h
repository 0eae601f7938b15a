#pragma once
// A discovery run by the command-line tool, exactly as the app's discovery commands run it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CameraOutput.h"
#include "discovery/DiscoveryEngine.h"
#include "discovery/PortList.h"
#include "model/CameraRecord.h"
#include "ops/CameraSession.h"

namespace orv::cli {

struct DiscoveryOptions {
  bool full = false;
  int retry = 1;  // passes in broadcast mode; attempts per address in unicast mode
  bool unicast = false;
  uint32_t range_start = 0;  // host order
  uint32_t range_end = 0;
  std::vector<RangePort> range_ports{{80, false}};  // probed at each address of the range, in order
  uint32_t protocols = kProtocolAll;                // broadcast and ONVIF
  OutputFormat format = OutputFormat::kTable;
  std::string netrc_file;     // --netrc / --netrc-file: camera credentials read before discovery
  bool allow_basic = false;   // --allow-basic: Basic over plain HTTP to cameras that take nothing else
  bool format_given = false;  // --tsv or --json was given
  bool retry_given = false;
  bool https_first = false;  // --https: vendor requests try HTTPS on 443 first
};

// Consumes the discovery options at args[i] (advancing i). Returns false with `error` set
// (one line) when the option is one of them but malformed or contradicts one given before
// (--tsv with --json, a second --range or --retry, a range whose start is after its end);
// `matched` tells whether it was one.
bool ParseDiscoveryOption(const std::vector<std::string>& args, size_t& i, DiscoveryOptions& options, bool& matched,
                          std::string& error);

// Readies the session before anything is sent: the credentials file that --netrc /
// --netrc-file name, the user's word on Basic (--allow-basic), and the state folder (a
// folder that cannot be used is told on `err` and the run goes on without it). False with
// `error` set when the credentials cannot be read or others may read them (a usage error:
// nothing done).
bool LoadCliCredentials(const DiscoveryOptions& options, CameraSession& session, std::ostream& err, std::string& error);

// Runs the discovery on the session's engine to its end, reporting progress to `progress`:
// the cameras found (the session holds them), by address. nullopt with `error` set when it
// could not run.
std::optional<std::vector<CameraRecord*>> RunCliDiscovery(CameraSession& session, const DiscoveryOptions& options,
                                                          std::ostream& progress, std::string& error);

// The line that tells why `cameras` cameras got no password: they accept only Basic over
// plain HTTP, and --allow-basic was not given.
std::string BasicRefusedNote(size_t cameras);

// Prints, one line each on `err`, the cameras whose HTTPS key was refused since the last
// call (a key other than the pinned one), with how to accept the new key; their count.
size_t ReportKeyRefusals(CameraSession& session, std::ostream& err);

int DiscoverMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
