#pragma once
// Command 32788: the camera list, as it shows, to a tab-separated UTF-8 text file chosen
// by the user (written by export/TextExportFile.h), then opened with the desktop's program
// for it. UI thread only.

class QWidget;

namespace orv {

class CCameraListCtrl;

void ExportText(CCameraListCtrl* list, QWidget* owner);

}  // namespace orv
