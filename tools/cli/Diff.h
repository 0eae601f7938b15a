#pragma once
// orvandel-cli diff OLD.json NEW.json [--json]: what changed between two saved camera lists
// (export/CameraInventory.h), for a person (a table, camera texts escaped) or a script.
// Nothing goes on the network.

#include <ostream>
#include <string>
#include <vector>

#include "export/CameraInventory.h"

namespace orv::cli {

// The table: one line per new, gone, moved and changed camera, then the counts.
void PrintDiffTable(std::ostream& out, const InventoryDiff& diff);
// One JSON object: "equal", "new", "gone", "moved", "changed", "without_mac".
void PrintDiffJson(std::ostream& out, const InventoryDiff& diff, const Inventory& old_list, const Inventory& new_list);

// 0 when the lists are equal, 1 when they differ, 2 for a usage error or a file that
// cannot be read or used (said on `err` with the file and the line).
int DiffMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
