#pragma once
// Every numeric identifier the windows use, with the texts that belong to them. Commands
// travel as these numbers (a QAction carries its id in data()), dialogs name their
// controls by them (objectName() is the id in decimal), so one table serves the frame,
// the pane, the dialogs and the list's context menu alike.

#include <QString>

namespace orv::ids {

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

// Dialogs.
inline constexpr int IDD_CONFIG_BAR = 103;
inline constexpr int IDD_ADV_DISCOVERY = 319;
inline constexpr int IDD_HTTP_COMMAND = 320;
inline constexpr int IDD_DISCOVERY = 321;

// Menu, toolbar, images.
inline constexpr int IDR_CONTEXT_MENU = 310;
inline constexpr int IDR_TOOLBAR = 311;
inline constexpr int kBannerWidth = 400;
inline constexpr int kBannerHeight = 40;

// Strings.
inline constexpr char kAppName[] = "Orvandel";
inline constexpr char kToolbarCustomizeText[] = "사용자 지정...";

// Status bar panes.
inline constexpr int ID_PANE_TOTAL = 1018;
inline constexpr int ID_PANE_SELECTED = 1019;
inline constexpr char kPaneTotalInitial[] = "Total : 0   ";
inline constexpr char kPaneSelectedInitial[] = "Selected : 0   ";
inline constexpr char kPaneTotalLabel[] = "Total Camera";
inline constexpr char kPaneSelectedLabel[] = "Selected Camera";

// The camera list.
inline constexpr int IDC_CAMERA_LIST = 100;
inline constexpr int kProgressBarIdBase = 4096;  // + the row's index when the bar is made

// Timers: a row's progress bar steps, and the progress dialog polls the engine, this often.
inline constexpr int kTimerPeriodMs = 100;

// Dialog 103: the configuration pane.
inline constexpr int IDC_UNICAST_CHECK = 1000;
inline constexpr int IDC_RANGE_FROM = 1003;
inline constexpr int IDC_RANGE_TO = 1004;
inline constexpr int IDC_SERIAL_NO = 1009;
inline constexpr int IDC_MAC_ADDRESS = 1010;
inline constexpr int IDC_MODE_APIPA = 1011;
inline constexpr int IDC_MODE_DHCP = 1012;
inline constexpr int IDC_MODE_STATIC = 1013;
inline constexpr int IDC_IP_ADDRESS = 1014;
inline constexpr int IDC_SUBNET_MASK = 1015;
inline constexpr int IDC_GATEWAY = 1016;
inline constexpr int IDC_IP_UPDATE_BUTTON = 1017;
inline constexpr int IDC_PC_IP_ADDRESS = 1018;

// Dialog 319: advanced discovery.
inline constexpr int IDC_ADV_FULL_INFO = 1021;
inline constexpr int IDC_ADV_RETRY_COUNT = 1023;
inline constexpr int IDC_ADV_DISCOVERY = 1008;
inline constexpr int IDCANCEL = 2;

// Dialog 320: the HTTP command dialog.
inline constexpr int IDC_HTTP_PATH = 1023;
inline constexpr int IDC_HTTP_OUTPUT = 1024;
inline constexpr int IDC_HTTP_SEND = 1025;
inline constexpr int IDC_HTTP_CLOSE = 2;

// Dialog 321: the discovery progress dialog.
inline constexpr int IDC_DISC_MESSAGE = 17117;
inline constexpr int IDC_DISC_PROGRESS = 17118;
inline constexpr int IDC_DISC_PERCENT = 17119;
inline constexpr int IDC_DISC_MESSAGE2 = 17120;
inline constexpr int IDC_DISC_LINE = 17121;
inline constexpr int IDC_DISC_CANCEL = 2;

// Texts of the commands (menu texts and toolbar tooltips).
inline constexpr char kTextDiscoveryFull[] = "Discovery (with full info)";
inline constexpr char kTextDiscoveryQuick[] = "Quick Discovery (IP only)";
inline constexpr char kTextDiscoveryAdvanced[] = "Advanced Discovery (Retry mode)";
inline constexpr char kTextWebViewer[] = "Web viewer";
inline constexpr char kTextExportText[] = "Export text";
inline constexpr char kTextExportExcel[] = "Export excel";
inline constexpr char kTextReboot[] = "Reboot";
inline constexpr char kTextFactoryDefault[] = "Factory default";
inline constexpr char kTextFirmwareUpdate[] = "Firmware update";
inline constexpr char kTextIpUpdate[] = "IP Update";
inline constexpr char kTextDeviceCredentials[] = "Device credentials";
inline constexpr char kContextMenuTitle[] = "Command";

// The text of a command id, empty for an id without one.
inline QString CommandText(int id) {
  const char* text = "";
  switch (id) {
    case ID_DISCOVERY_FULL:
      text = kTextDiscoveryFull;
      break;
    case ID_DISCOVERY_QUICK:
      text = kTextDiscoveryQuick;
      break;
    case ID_DISCOVERY_ADVANCED:
      text = kTextDiscoveryAdvanced;
      break;
    case ID_WEB_VIEWER:
      text = kTextWebViewer;
      break;
    case ID_EXPORT_TEXT:
      text = kTextExportText;
      break;
    case ID_EXPORT_EXCEL:
      text = kTextExportExcel;
      break;
    case ID_REBOOT:
      text = kTextReboot;
      break;
    case ID_FACTORY_DEFAULT:
      text = kTextFactoryDefault;
      break;
    case ID_FIRMWARE_UPDATE:
      text = kTextFirmwareUpdate;
      break;
    case ID_IP_UPDATE:
      text = kTextIpUpdate;
      break;
    case ID_TOOLBAR_CUSTOMIZE:
      text = kToolbarCustomizeText;
      break;
    case ID_DEVICE_CREDENTIALS:
      text = kTextDeviceCredentials;
      break;
    default:
      break;
  }
  return QString::fromUtf8(text);
}

// The object name of a control: its id in decimal.
inline QString ControlName(int id) { return QString::number(id); }

}  // namespace orv::ids
