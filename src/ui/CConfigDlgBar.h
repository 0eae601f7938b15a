#pragma once
// The "Configuration" pane (dialog 103), put in a QDockWidget by the main frame.
// Upper group: the unicast discovery switch, its From..To range, which a discovery scans
// instead of broadcasting and which also filters which new cameras are listed, and the
// ports probed at each address ("80"; the list offers "80, 8080"); and the protocols of a
// broadcast discovery (All, Broadcast or ONVIF; the frame keeps the choice in its settings).
// Lower group "IP Setting": the camera last selected in the list, the addressing mode to
// give it and, in static mode, its new addresses; "IP Update" posts command 313.
//
// The pane never reads a record after showing it: the shown camera is kept only as an
// identity to skip a refill for the same camera. The frame calls ForgetShownCamera()
// when it deletes records: the group empties, and a new record at a reused address still
// refills it. "IP Update" is enabled only while cameras are selected in the list.
// Controls carry the object names ids::ControlName gives them. UI thread only.

#include <QBasicTimer>
#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "discovery/PortList.h"
#include "model/CameraRecord.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv {

class CIPAddressCtrlEx;
class CommandTarget;

class CConfigDlgBar : public QWidget {
  Q_OBJECT

 public:
  struct Range {
    bool unicast = false;
    uint32_t start = 0;  // host order
    uint32_t end = 0;
    std::vector<orv::RangePort> ports;  // probed at each address, in order (HTTPS or not)
  };

  explicit CConfigDlgBar(QWidget* parent = nullptr);
  ~CConfigDlgBar() override;

  void SetCommandTarget(CommandTarget* target);
  void SetIpUpdateImage(const QIcon& icon);

  // With From or To holding no valid address, the range is empty (start above end).
  Range GetRange() const;
  // The port list as typed ("80, 8080, https, https:8443"), or {80} when it is not a valid
  // list.
  std::vector<orv::RangePort> RangePorts() const;
  // kProtocol* bits of a broadcast discovery; All until set.
  uint32_t Protocols() const;
  void SetProtocols(uint32_t protocols);
  bool IsOutsideRange(const orv::CameraRecord& record) const;

  void ShowCamera(const orv::CameraRecord* record);
  void ForgetShownCamera();
  // Shows `record` again if it is the camera shown (its addresses changed), dropping what
  // was typed.
  void RefreshShownCamera(const orv::CameraRecord* record);
  // The list's selected rows: "IP Update" acts on them, and is enabled only with some.
  void SetSelectionCount(int count);

  bool UnicastFlag() const { return unicast_; }
  int AddressingMode() const { return addressing_mode_; }  // 0 APIPA, 1 DHCP, 2 STATIC
  QString IpText() const;
  QString MaskText() const;
  QString GatewayText() const;
  // The first of the address, mask and gateway entries that holds no valid address, by
  // its label, and why ("IP Address: 300 is not between 0 and 255"); empty when all are.
  QString StaticAddressProblem() const;
  bool IsCameraShown() const { return camera_shown_; }

  // Re-evaluates every control's enabled and checked state (also runs on a short idle
  // timer, so states follow the command batch without notification).
  void UpdateControlStates();

  // Size of the dialog template in pixels of the pane's font.
  QSize sizeHint() const override;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void LayoutControls();
  QRect Dlu(int x, int y, int w, int h) const;
  void ExchangeToControls();
  void OnModeClicked(int mode);
  void OnIpUpdateClicked();

  CommandTarget* target_ = nullptr;
  bool unicast_ = false;
  int addressing_mode_ = 0;
  const void* shown_camera_ = nullptr;  // identity only, never dereferenced
  bool camera_shown_ = false;
  int selection_count_ = 0;
  QBasicTimer idle_timer_;

  QWidget* upper_group_ = nullptr;
  QCheckBox* unicast_check_ = nullptr;
  CIPAddressCtrlEx* from_ = nullptr;
  CIPAddressCtrlEx* to_ = nullptr;
  QComboBox* ports_ = nullptr;
  QComboBox* protocol_ = nullptr;
  QWidget* lower_group_ = nullptr;
  CIPAddressCtrlEx* pc_ip_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLineEdit* mac_ = nullptr;
  QWidget* mode_group_ = nullptr;
  QRadioButton* apipa_ = nullptr;
  QRadioButton* dhcp_ = nullptr;
  QRadioButton* static_ = nullptr;
  CIPAddressCtrlEx* ip_ = nullptr;
  CIPAddressCtrlEx* mask_ = nullptr;
  CIPAddressCtrlEx* gateway_ = nullptr;
  QPushButton* ip_update_ = nullptr;
  struct Placed {
    QWidget* widget;
    int x, y, w, h;
  };
  std::vector<Placed> placed_;
};

}  // namespace orv
