#pragma once
// The camera list kept as a file, and the list compared with such a file: "Save list…",
// "Compare with saved list…" and "Clear comparison" (commands 32820 to 32822). The file is
// the JSON of `orvandel-cli discover --json` (export/CameraInventory.h), so that the
// windows' lists and the command line's compare with each other (`orvandel-cli diff`).
//
// A comparison matches cameras by MAC (CompareInventories, the file as the old list and
// the list shown as the new one) and shows its findings in the list itself (see
// CameraListModel.h): marks before the addresses of new, moved and changed cameras, what
// changed in the address's tooltip, the gone cameras greyed after the others, and the counts
// in the status bar. It stands until "Clear comparison" or the next discovery, which empties
// the list. A file that cannot be read changes nothing.
//
// UI thread only.

class QStatusBar;
class QWidget;

namespace orv {

class CCameraListCtrl;

// "Save list…": the cameras listed, in the list's order, into a file chosen in the save
// dialog ("cameras-YYYY-MM-DD.json" offered), whole or not at all: a failure says why in a
// box and leaves the chosen file as it was. What was written is said in `status`. Nothing
// while the list holds no camera.
void SaveCameraList(CCameraListCtrl* list, QWidget* owner, QStatusBar* status);

// "Compare with saved list…": a file chosen in the open dialog, compared with the cameras
// listed. A file that is no saved list (ReadInventoryFile refuses it) gives a box naming the
// file and the fault's line, and the list stays as it was (an earlier comparison included).
void CompareWithSavedList(CCameraListCtrl* list, QWidget* owner, QStatusBar* status);

// "Clear comparison": the marks and the gone cameras' rows go, and the counts with them.
void ClearListComparison(CCameraListCtrl* list, QStatusBar* status);

// The counts of a comparison ("3 new, 1 moved, 2 changed, 4 gone") stand in a label of the
// status bar (object name "comparisonSummary") until this hides them (the list was emptied).
void HideComparisonSummary(QStatusBar* status);

}  // namespace orv
