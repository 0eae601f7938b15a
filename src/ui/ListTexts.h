#pragma once
// The texts of the camera list exactly as it shows them: its header texts, then every row
// in the current order, every cell of every column. UI thread only.

#include <string>
#include <vector>

namespace orv {

class CCameraListCtrl;

// False (nothing to export) when the list has no row or no column.
bool ReadListTexts(const CCameraListCtrl& list, std::vector<std::string>* headers,
                   std::vector<std::vector<std::string>>* rows);

}  // namespace orv
