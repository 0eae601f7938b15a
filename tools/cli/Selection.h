#pragma once
// The cameras that a device command's --select names: "all", or items that are each an IP
// address, a MAC address or a serial number of a found camera, matched exactly (a MAC
// address in either case of its hex digits). Nothing partial: an item that matches no
// camera is returned in `unmatched`, and the caller then does nothing at all. "all" means
// the cameras whose address is confirmed (see AddressTrust::kConfirmed): the others go to
// `left_out`, and are selected only when an item names them. An item that matches more than
// one camera (a MAC address or a serial number that two devices claim: one of them is not
// what it says) is returned in `ambiguous` with the cameras it matches, and the caller does
// nothing at all either: the user names the one meant by its address.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "model/CameraRecord.h"

namespace orv::cli {

// `selected` in the order of `records` (address order), each camera once. False when the
// text is malformed (empty items, "all" among other items, an item of digits and dots that
// is not an address, such as 192.168.0.300), with `error` set.
struct AmbiguousItem {
  std::string item;
  std::vector<CameraRecord*> cameras;  // in the order of `records`
};
bool SelectCameras(const std::string& select, const std::vector<CameraRecord*>& records,
                   std::vector<CameraRecord*>& selected, std::vector<std::string>& unmatched, std::string& error,
                   std::vector<CameraRecord*>* left_out = nullptr, std::vector<AmbiguousItem>* ambiguous = nullptr);

// The items of `--select @FILE` (`@-`: read from `in`, standard input): one per line, spaces
// around an item dropped, blank lines and lines whose first other character is # skipped.
// They go into `select` as one --select list, for SelectCameras and its rules. At most
// kSelectionFileMaxBytes and kSelectionFileMaxItems. False with `error` naming the file
// (and the line) when it cannot be read, is too large, has no item, or has an item that is
// not one (a comma in it, a malformed address).
constexpr size_t kSelectionFileMaxBytes = 4 << 20;
constexpr size_t kSelectionFileMaxItems = 100000;
bool ReadSelectionFile(const std::string& source, std::istream& in, std::string& select, std::string& error);

// Tells on `err` what keeps a selection from being acted on: each item that matched no
// camera, and each that matched several (with every device it matched, to be named by its
// address), then "nothing was done". False when there was none of them. Then, in any case,
// the cameras that "all" left out and why. Camera texts are escaped.
bool ReportSelectionFaults(std::ostream& err, const std::vector<std::string>& unmatched,
                           const std::vector<AmbiguousItem>& ambiguous, const std::vector<CameraRecord*>& left_out);

}  // namespace orv::cli
