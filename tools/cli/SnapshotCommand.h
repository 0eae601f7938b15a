#pragma once
// `orvandel-cli snapshot`: a discovery as the options describe, then one SnapshotRun
// (ops/Snapshots.h) on the selected cameras, each picture written whole into the output
// folder as MAC.jpg (the MAC as FormatMac writes it with '-' for ':', e.g.
// 00-1A-2B-3C-4D-5E.jpg; the address when the MAC is unknown or claimed twice), and one
// result line per camera, in the selection's order, once the run has ended. Nothing on the
// cameras changes, so nothing is confirmed and nothing goes into the change log.
//
// The folder is made 0700 when missing; one that is a symbolic link or no folder is refused.
// Each file is written to a temporary name in the folder (0600, O_EXCL), synced, then
// renamed over MAC.jpg. Only an image that SnapshotImageProblem passes is written.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace orv::cli {

// Exit status (Usage.h): 0 every selected camera's picture was written, 1 some were not,
// 2 a usage error or nothing done (an unmatched --select item, an unusable folder), 4 the
// discovery or the threads could not run.
int SnapshotMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
