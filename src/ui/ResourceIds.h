#pragma once
// Every numeric identifier the windows use, with the texts and names that belong to them.
// Commands travel as these numbers (a QAction carries its id in data()); every window
// part keeps its number beside the object name it goes by, so one table serves the frame,
// the pane, the dialogs and the list's context menu alike.

#include <QCoreApplication>
#include <QString>

namespace orv::ids {

// The texts below are marked for translation under the context "ResourceIds"; Text() gives
// one in the user's language (the English source when no translation is loaded).
inline QString Text(const char* source) { return QCoreApplication::translate("ResourceIds", source); }

// A window part: its resource number and the object name it goes by.
// Numbers repeat across windows (1018 is both the Total pane and the pane's PC IP
// control); names do not: each says what the part is and is unique within its window,
// so findChild(ControlName(...)) finds exactly that part. A part converts to its
// number where a number is the key (the status bar's panes).
struct ControlId {
  int id;
  const char* name;
  constexpr operator int() const { return id; }
};

inline QString ControlName(const ControlId& control) { return QString::fromLatin1(control.name); }

// The name the part had while parts were named by number; only saved layouts still carry it.
inline QString NumericControlName(const ControlId& control) { return QString::number(control.id); }

// Commands (toolbar buttons, context-menu items, posted commands).
inline constexpr int ID_DISCOVERY_FULL = 32771;
inline constexpr int ID_DISCOVERY_QUICK = 32773;
inline constexpr int ID_DISCOVERY_ADVANCED = 32797;
inline constexpr int ID_WEB_VIEWER = 32794;
inline constexpr int ID_EXPORT_TEXT = 32788;
inline constexpr int ID_EXPORT_EXCEL = 32789;
inline constexpr int ID_REBOOT = 32775;
inline constexpr int ID_FACTORY_DEFAULT = 32778;
inline constexpr int ID_FIRMWARE_UPDATE = 32777;
inline constexpr int ID_IP_UPDATE = 313;
inline constexpr int ID_HTTP_COMMAND = 32800;
inline constexpr int ID_TOOLBAR_CUSTOMIZE = 126;
inline constexpr int ID_DEVICE_CREDENTIALS = 32801;
inline constexpr int ID_VERIFY_CHANGES = 32802;   // toggle: check each command's change
inline constexpr int ID_STOP_CHECKING = 32803;    // ends the checks that wait for cameras
inline constexpr int ID_HTTPS_FIRST = 32804;      // toggle: requests try HTTPS on 443 first
inline constexpr int ID_SET_TIME = 32805;         // the selected cameras' clock
inline constexpr int ID_CHANGE_PASSWORD = 32812;  // a new password for the selected cameras
// The list kept as a file, and compared with one (ui/SavedListCommand.h).
inline constexpr int ID_SAVE_LIST = 32820;
inline constexpr int ID_COMPARE_LIST = 32821;
inline constexpr int ID_CLEAR_COMPARISON = 32822;
inline constexpr char kTextSaveList[] = QT_TRANSLATE_NOOP("ResourceIds", "Save list…");
inline constexpr char kTextCompareList[] = QT_TRANSLATE_NOOP("ResourceIds", "Compare with saved list…");
inline constexpr char kTextClearComparison[] = QT_TRANSLATE_NOOP("ResourceIds", "Clear comparison");
// The cameras' still images: the toggle of the list's thumbnail column (kept in the
// settings), and the new fetch of the selected cameras' images.
inline constexpr int ID_SNAPSHOTS = 32830;
inline constexpr int ID_REFRESH_SNAPSHOTS = 32831;
inline constexpr char kTextSnapshots[] = QT_TRANSLATE_NOOP("ResourceIds", "Snapshot");
inline constexpr char kTextRefreshSnapshots[] = QT_TRANSLATE_NOOP("ResourceIds", "Refresh snapshots");

// Dialogs.
inline constexpr ControlId IDD_CONFIG_BAR{103, "configPane"};
inline constexpr ControlId IDD_CONFIG_BAR_DOCK{103, "configDock"};  // the frame's dock around it
inline constexpr ControlId IDD_ADV_DISCOVERY{319, "advancedDiscoveryDialog"};
inline constexpr ControlId IDD_HTTP_COMMAND{320, "httpCommandDialog"};
inline constexpr ControlId IDD_DISCOVERY{321, "discoveryDialog"};
inline constexpr ControlId IDD_SET_TIME{322, "setTimeDialog"};

// Menu, toolbar, images.
inline constexpr ControlId IDR_CONTEXT_MENU{310, "commandMenu"};
inline constexpr ControlId IDR_TOOLBAR{311, "standardToolBar"};
// The item that stands in the toolbar for command 32797 (its own action keeps the command's name).
inline constexpr ControlId ID_ADV_DISCOVERY_BUTTON{ID_DISCOVERY_ADVANCED, "advancedDiscoveryButton"};
inline constexpr int kBannerWidth = 400;
inline constexpr int kBannerHeight = 40;

// Strings.
inline constexpr char kAppName[] = "Orvandel";
inline constexpr char kToolbarCustomizeText[] = QT_TRANSLATE_NOOP("ResourceIds", "Customize...");
// The title of the toolbar customisation dialog.
inline constexpr char kToolbarCustomizeTitle[] = QT_TRANSLATE_NOOP("ResourceIds", "Customize");

// Status bar panes.
inline constexpr ControlId ID_PANE_TOTAL{1018, "totalPane"};
inline constexpr ControlId ID_PANE_SELECTED{1019, "selectedPane"};
inline constexpr char kPaneTotalInitial[] = QT_TRANSLATE_NOOP("ResourceIds", "Total : 0   ");
inline constexpr char kPaneSelectedInitial[] = QT_TRANSLATE_NOOP("ResourceIds", "Selected : 0   ");
inline constexpr char kPaneTotalLabel[] = QT_TRANSLATE_NOOP("ResourceIds", "Total Camera");
inline constexpr char kPaneSelectedLabel[] = QT_TRANSLATE_NOOP("ResourceIds", "Selected Camera");

// The camera list.
inline constexpr ControlId IDC_CAMERA_LIST{100, "cameraList"};
// The progress bar of a row's "Cmd Result" cell, by the row's index when the bar is made.
inline QString ProgressBarName(int row) { return QStringLiteral("resultProgress%1").arg(row); }

// Timers: a row's progress bar steps, and the progress dialog polls the engine, this often.
inline constexpr int kTimerPeriodMs = 100;

// Dialog 103: the configuration pane.
inline constexpr ControlId IDC_UNICAST_CHECK{1000, "unicastDiscovery"};
inline constexpr ControlId IDC_RANGE_FROM{1003, "rangeFrom"};
inline constexpr ControlId IDC_RANGE_TO{1004, "rangeTo"};
inline constexpr ControlId IDC_SERIAL_NO{1009, "serialNumber"};
inline constexpr ControlId IDC_MAC_ADDRESS{1010, "macAddress"};
inline constexpr ControlId IDC_MODE_APIPA{1011, "modeApipa"};
inline constexpr ControlId IDC_MODE_DHCP{1012, "modeDhcp"};
inline constexpr ControlId IDC_MODE_STATIC{1013, "modeStatic"};
inline constexpr ControlId IDC_IP_ADDRESS{1014, "ipAddress"};
inline constexpr ControlId IDC_SUBNET_MASK{1015, "subnetMask"};
inline constexpr ControlId IDC_GATEWAY{1016, "gateway"};
inline constexpr ControlId IDC_IP_UPDATE_BUTTON{1017, "ipUpdateButton"};
inline constexpr ControlId IDC_PC_IP_ADDRESS{1018, "pcIpAddress"};
inline constexpr ControlId IDC_RANGE_PORTS{1019, "rangePorts"};
inline constexpr ControlId IDC_DISCOVERY_PROTOCOL{1020, "discoveryProtocol"};

// Dialog 319: advanced discovery.
inline constexpr ControlId IDC_ADV_FULL_INFO{1021, "fullInfo"};
inline constexpr ControlId IDC_ADV_RETRY_COUNT{1023, "retryCount"};
inline constexpr ControlId IDC_ADV_DISCOVERY{1008, "startDiscovery"};
inline constexpr ControlId IDCANCEL{2, "cancel"};

// Dialog 320: the HTTP command dialog.
inline constexpr ControlId IDC_HTTP_PATH{1023, "commandPath"};
inline constexpr ControlId IDC_HTTP_OUTPUT{1024, "commandOutput"};
inline constexpr ControlId IDC_HTTP_SEND{1025, "send"};
inline constexpr ControlId IDC_HTTP_CLOSE{2, "close"};

// Dialog 321: the discovery progress dialog.
inline constexpr ControlId IDC_DISC_MESSAGE{17117, "firstLine"};
inline constexpr ControlId IDC_DISC_PROGRESS{17118, "progress"};
inline constexpr ControlId IDC_DISC_PERCENT{17119, "percent"};
inline constexpr ControlId IDC_DISC_MESSAGE2{17120, "secondLine"};
inline constexpr ControlId IDC_DISC_LINE{17121, "separatorLine"};
inline constexpr ControlId IDC_DISC_CANCEL{2, "stop"};

// Texts of the commands (menu texts and toolbar tooltips).
inline constexpr char kTextDiscoveryFull[] = QT_TRANSLATE_NOOP("ResourceIds", "Discovery (with full info)");
inline constexpr char kTextDiscoveryQuick[] = QT_TRANSLATE_NOOP("ResourceIds", "Quick Discovery (IP only)");
inline constexpr char kTextDiscoveryAdvanced[] = QT_TRANSLATE_NOOP("ResourceIds", "Advanced Discovery (Retry mode)");
inline constexpr char kTextWebViewer[] = QT_TRANSLATE_NOOP("ResourceIds", "Web viewer");
inline constexpr char kTextExportText[] = QT_TRANSLATE_NOOP("ResourceIds", "Export text");
inline constexpr char kTextExportExcel[] = QT_TRANSLATE_NOOP("ResourceIds", "Export excel");
inline constexpr char kTextReboot[] = QT_TRANSLATE_NOOP("ResourceIds", "Reboot");
inline constexpr char kTextFactoryDefault[] = QT_TRANSLATE_NOOP("ResourceIds", "Factory default");
inline constexpr char kTextFirmwareUpdate[] = QT_TRANSLATE_NOOP("ResourceIds", "Firmware update");
inline constexpr char kTextIpUpdate[] = QT_TRANSLATE_NOOP("ResourceIds", "IP Update");
inline constexpr char kTextDeviceCredentials[] = QT_TRANSLATE_NOOP("ResourceIds", "Device credentials");
inline constexpr char kTextVerifyChanges[] = QT_TRANSLATE_NOOP("ResourceIds", "Check changes");
inline constexpr char kTextStopChecking[] = QT_TRANSLATE_NOOP("ResourceIds", "Stop checking");
inline constexpr char kTextHttpsFirst[] = QT_TRANSLATE_NOOP("ResourceIds", "HTTPS first");
inline constexpr char kTextSetTime[] = QT_TRANSLATE_NOOP("ResourceIds", "Set time");
inline constexpr char kTextChangePassword[] = QT_TRANSLATE_NOOP("ResourceIds", "Change password…");
inline constexpr char kContextMenuTitle[] = QT_TRANSLATE_NOOP("ResourceIds", "Command");

// "Apply address plan…": a CSV of each camera's new IP settings, judged and shown before one
// set-IP batch (AddressPlanCommand.h).
inline constexpr int ID_APPLY_ADDRESS_PLAN = 32811;
inline constexpr char kTextApplyAddressPlan[] = QT_TRANSLATE_NOOP("ResourceIds", "Apply address plan\u2026");

// Each command's object name (its QAction's) and text.
struct CommandEntry {
  int id;
  const char* name;
  const char* text;
};
inline constexpr CommandEntry kCommands[] = {
    {ID_DISCOVERY_FULL, "discoveryFull", kTextDiscoveryFull},
    {ID_DISCOVERY_QUICK, "discoveryQuick", kTextDiscoveryQuick},
    {ID_DISCOVERY_ADVANCED, "discoveryAdvanced", kTextDiscoveryAdvanced},
    {ID_WEB_VIEWER, "webViewer", kTextWebViewer},
    {ID_EXPORT_TEXT, "exportText", kTextExportText},
    {ID_EXPORT_EXCEL, "exportExcel", kTextExportExcel},
    {ID_REBOOT, "reboot", kTextReboot},
    {ID_FACTORY_DEFAULT, "factoryDefault", kTextFactoryDefault},
    {ID_FIRMWARE_UPDATE, "firmwareUpdate", kTextFirmwareUpdate},
    {ID_IP_UPDATE, "ipUpdate", kTextIpUpdate},
    {ID_HTTP_COMMAND, "httpCommand", ""},
    {ID_TOOLBAR_CUSTOMIZE, "customizeToolBars", kToolbarCustomizeText},
    {ID_DEVICE_CREDENTIALS, "deviceCredentials", kTextDeviceCredentials},
    {ID_VERIFY_CHANGES, "verifyChanges", kTextVerifyChanges},
    {ID_STOP_CHECKING, "stopChecking", kTextStopChecking},
    {ID_HTTPS_FIRST, "httpsFirst", kTextHttpsFirst},
    {ID_SET_TIME, "setTime", kTextSetTime},
    {ID_APPLY_ADDRESS_PLAN, "applyAddressPlan", kTextApplyAddressPlan},
    {ID_CHANGE_PASSWORD, "changePassword", kTextChangePassword},
    {ID_SAVE_LIST, "saveList", kTextSaveList},
    {ID_COMPARE_LIST, "compareList", kTextCompareList},
    {ID_CLEAR_COMPARISON, "clearComparison", kTextClearComparison},
    {ID_SNAPSHOTS, "snapshots", kTextSnapshots},
    {ID_REFRESH_SNAPSHOTS, "refreshSnapshots", kTextRefreshSnapshots},
};

inline const CommandEntry* FindCommand(int id) {
  for (const CommandEntry& command : kCommands)
    if (command.id == id) return &command;
  return nullptr;
}

// The text of a command id in the user's language, empty for an id without one.
inline QString CommandText(int id) {
  const CommandEntry* command = FindCommand(id);
  return command && *command->text ? Text(command->text) : QString();
}

// The object name of a command's action, empty for an unknown id.
inline QString CommandName(int id) {
  const CommandEntry* command = FindCommand(id);
  return QString::fromLatin1(command ? command->name : "");
}

}  // namespace orv::ids
