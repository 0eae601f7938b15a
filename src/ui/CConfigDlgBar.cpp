#include "ui/CConfigDlgBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimerEvent>
#include <algorithm>

#include "base/Ipv4.h"
#include "discovery/DiscoveryEngine.h"
#include "discovery/PortList.h"
#include "ui/CIPAddressCtrlEx.h"
#include "ui/CommandTarget.h"
#include "ui/DialogUnits.h"
#include "ui/ResourceIds.h"

namespace orv {

namespace {
constexpr int kIdleUpdateMs = 100;
constexpr int kPaneTemplateWidth = 192;  // dialog units
constexpr int kPaneTemplateHeight = 318;

uint32_t ParseHost(const QString& text) {
  const QByteArray narrow = text.toUtf8();
  return orv::ParseDottedHost(std::string_view(narrow.constData(), static_cast<size_t>(narrow.size())));
}

QString FromNarrow(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CConfigDlgBar::CConfigDlgBar(QWidget* parent) : QWidget(parent) {
  setObjectName(orv::ids::ControlName(orv::ids::IDD_CONFIG_BAR));
  BuildControls();
  LayoutControls();

  from_->SetText(QStringLiteral("192.168.0.1"));
  to_->SetText(QStringLiteral("192.168.0.255"));
  // Linked only after the initial texts, so they stay as given.
  CIPAddressCtrlEx::LinkRangeControls(from_, to_);

  UpdateControlStates();
  idle_timer_.start(kIdleUpdateMs, this);
}

CConfigDlgBar::~CConfigDlgBar() = default;

void CConfigDlgBar::BuildControls() {
  using namespace orv::ids;
  auto place = [this](QWidget* widget, int x, int y, int w, int h) { placed_.push_back({widget, x, y, w, h}); };
  auto label = [this, &place](const char* text, int x, int y, int w, int h) {
    auto* static_text = new QLabel(tr(text), this);
    static_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(static_text, x, y, w, h);
  };
  auto address = [this, &place](const ControlId& id, int x, int y) {
    auto* control = new CIPAddressCtrlEx(this);
    control->setObjectName(ControlName(id));
    place(control, x, y, 100, 15);
    return control;
  };

  // Group boxes first: later siblings are drawn above them.
  auto* upper = new QGroupBox(this);
  upper_group_ = upper;
  place(upper, 7, 9, 178, 98);
  auto* lower = new QGroupBox(tr("IP Setting"), this);
  lower_group_ = lower;
  place(lower, 5, 114, 179, 197);
  auto* modes = new QGroupBox(this);
  mode_group_ = modes;
  place(modes, 10, 182, 168, 90);

  unicast_check_ = new QCheckBox(tr("Unicast Discovery"), this);
  unicast_check_->setObjectName(ControlName(IDC_UNICAST_CHECK));
  unicast_check_->setAutoFillBackground(true);  // it sits on the group's frame line
  place(unicast_check_, 17, 5, 70, 10);         // the frame line runs through its middle
  label(QT_TR_NOOP("From"), 47, 32, 18, 8);
  from_ = address(IDC_RANGE_FROM, 71, 28);
  label(QT_TR_NOOP("To"), 55, 48, 10, 8);
  to_ = address(IDC_RANGE_TO, 71, 45);
  label(QT_TR_NOOP("Ports"), 47, 65, 22, 8);
  ports_ = new QComboBox(this);
  ports_->setObjectName(ControlName(IDC_RANGE_PORTS));
  ports_->setEditable(true);
  ports_->addItems({QStringLiteral("80"), QStringLiteral("80, 8080"), QStringLiteral("80, https")});
  ports_->setInsertPolicy(QComboBox::NoInsert);
  ports_->lineEdit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z:, ]{0,64}")), ports_));
  place(ports_, 71, 62, 100, 15);
  // The protocols of a broadcast discovery: the cameras' own, ONVIF, or both.
  label(QT_TR_NOOP("Protocol"), 40, 82, 29, 8);
  protocol_ = new QComboBox(this);
  protocol_->setObjectName(ControlName(IDC_DISCOVERY_PROTOCOL));
  protocol_->addItem(tr("All"), QVariant::fromValue(orv::kProtocolAll));
  protocol_->addItem(tr("Broadcast"), QVariant::fromValue(orv::kProtocolBroadcast));
  protocol_->addItem(QStringLiteral("ONVIF"), QVariant::fromValue(orv::kProtocolOnvif));
  place(protocol_, 71, 79, 100, 15);

  label(QT_TR_NOOP("PC IP Address"), 12, 130, 55, 8);
  pc_ip_ = address(IDC_PC_IP_ADDRESS, 71, 126);
  label(QT_TR_NOOP("Serial No"), 12, 148, 55, 8);
  serial_ = new QLineEdit(this);
  serial_->setObjectName(ControlName(IDC_SERIAL_NO));
  place(serial_, 71, 146, 100, 14);
  label(QT_TR_NOOP("Mac Address"), 12, 166, 55, 8);
  mac_ = new QLineEdit(this);
  mac_->setObjectName(ControlName(IDC_MAC_ADDRESS));
  place(mac_, 71, 165, 100, 14);

  auto radio = [this, &place](const ControlId& id, const char* text, int x, int w) {
    auto* button = new QRadioButton(tr(text), this);
    button->setObjectName(ControlName(id));
    button->setAutoExclusive(false);  // the addressing mode decides which one is checked
    place(button, x, 193, w, 10);
    return button;
  };
  apipa_ = radio(IDC_MODE_APIPA, QT_TR_NOOP("APIPA"), 29, 36);
  dhcp_ = radio(IDC_MODE_DHCP, QT_TR_NOOP("DHCP"), 78, 35);
  static_ = radio(IDC_MODE_STATIC, QT_TR_NOOP("STATIC"), 126, 41);
  label(QT_TR_NOOP("IP Address"), 21, 215, 44, 8);
  ip_ = address(IDC_IP_ADDRESS, 71, 211);
  label(QT_TR_NOOP("Subnet mask"), 21, 234, 44, 8);
  mask_ = address(IDC_SUBNET_MASK, 71, 230);
  label(QT_TR_NOOP("Gateway"), 21, 253, 44, 8);
  gateway_ = address(IDC_GATEWAY, 71, 249);

  ip_update_ = new QPushButton(Text(kTextIpUpdate), this);
  ip_update_->setObjectName(ControlName(IDC_IP_UPDATE_BUTTON));
  ip_update_->setAutoDefault(false);
  place(ip_update_, 116, 276, 62, 26);

  // Leaving the field shows the list as it will be used ("80" when it cannot be).
  connect(ports_->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { ports_->setEditText(QString::fromStdString(orv::FormatRangePorts(RangePorts()))); });
  connect(unicast_check_, &QCheckBox::toggled, this, [this](bool on) {
    unicast_ = on;
    UpdateControlStates();
  });
  connect(apipa_, &QRadioButton::clicked, this, [this] { OnModeClicked(0); });
  connect(dhcp_, &QRadioButton::clicked, this, [this] { OnModeClicked(1); });
  connect(static_, &QRadioButton::clicked, this, [this] { OnModeClicked(2); });
  connect(ip_update_, &QPushButton::clicked, this, &CConfigDlgBar::OnIpUpdateClicked);

  // Tab order follows the template.
  QWidget* order[] = {unicast_check_, from_, to_,     ports_, protocol_, pc_ip_,   serial_,   mac_,
                      apipa_,         dhcp_, static_, ip_,    mask_,     gateway_, ip_update_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

QRect CConfigDlgBar::Dlu(int x, int y, int w, int h) const {
  return orv::DialogUnitRect(QFontMetrics(font()), x, y, w, h);
}

void CConfigDlgBar::LayoutControls() {
  for (const Placed& placed : placed_) {
    QRect rect = Dlu(placed.x, placed.y, placed.w, placed.h);
    // Texts of the host's font may be taller than the template's; keep them readable.
    rect.setHeight(std::max(rect.height(), placed.widget->minimumSizeHint().height()));
    if (qobject_cast<QGroupBox*>(placed.widget) == nullptr && qobject_cast<QLabel*>(placed.widget) == nullptr) {
      rect.setHeight(
          std::min(rect.height(), std::max(Dlu(0, 0, 0, placed.h).height(), placed.widget->sizeHint().height())));
    }
    // Check boxes and radio buttons keep their whole caption in the host's font.
    if (qobject_cast<QCheckBox*>(placed.widget) != nullptr || qobject_cast<QRadioButton*>(placed.widget) != nullptr) {
      rect.setWidth(std::max(rect.width(), placed.widget->sizeHint().width()));
    }
    placed.widget->setGeometry(rect);
  }
  updateGeometry();
}

QSize CConfigDlgBar::sizeHint() const { return Dlu(0, 0, kPaneTemplateWidth, kPaneTemplateHeight).size(); }

void CConfigDlgBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) LayoutControls();
}

void CConfigDlgBar::SetCommandTarget(CommandTarget* target) {
  target_ = target;
  UpdateControlStates();
}

void CConfigDlgBar::SetIpUpdateImage(const QIcon& icon) {
  ip_update_->setIcon(icon);
  const int side = Dlu(0, 0, 0, 14).height();
  ip_update_->setIconSize(QSize(side, side));
}

CConfigDlgBar::Range CConfigDlgBar::GetRange() const {
  if (!unicast_) return {};
  if (!from_->IsValid() || !to_->IsValid()) return {true, 1, 0, RangePorts()};
  return {true, ParseHost(from_->Text()), ParseHost(to_->Text()), RangePorts()};
}

uint32_t CConfigDlgBar::Protocols() const { return protocol_->currentData().toUInt(); }

void CConfigDlgBar::SetProtocols(uint32_t protocols) {
  const int index = protocol_->findData(QVariant::fromValue(protocols));
  protocol_->setCurrentIndex(index < 0 ? 0 : index);
}

std::vector<orv::RangePort> CConfigDlgBar::RangePorts() const {
  std::vector<orv::RangePort> ports{{80, false}};
  const QByteArray text = ports_->currentText().toUtf8();
  orv::ParseRangePorts(std::string_view(text.constData(), static_cast<size_t>(text.size())), ports);
  return ports;
}

bool CConfigDlgBar::IsOutsideRange(const orv::CameraRecord& record) const {
  if (!unicast_) return false;
  const uint32_t address = orv::ParseDottedHost(record.ip_address);
  return address < ParseHost(from_->Text()) || address > ParseHost(to_->Text());
}

void CConfigDlgBar::ShowCamera(const orv::CameraRecord* record) {
  if (record == shown_camera_) return;  // same camera: keep what the user typed
  shown_camera_ = record;
  camera_shown_ = record != nullptr;
  if (record == nullptr) {
    serial_->clear();
    mac_->clear();
    serial_->setEnabled(false);
    mac_->setEnabled(false);
    return;
  }
  pc_ip_->SetText(FromNarrow(record->local_address));
  serial_->setText(FromNarrow(record->serial_number));
  serial_->setCursorPosition(0);
  mac_->setText(FromNarrow(record->mac_text));
  mac_->setCursorPosition(0);
  const QString mode = FromNarrow(record->ip_mode);
  if (mode.compare(QLatin1String("APIPA"), Qt::CaseInsensitive) == 0) {
    addressing_mode_ = 0;
  } else if (mode.compare(QLatin1String("DHCP"), Qt::CaseInsensitive) == 0) {
    addressing_mode_ = 1;
  } else {
    addressing_mode_ = 2;
  }
  ip_->SetText(FromNarrow(record->ip_address));
  mask_->SetText(QString::fromStdString(orv::FormatDottedNet(record->subnet_mask)));
  gateway_->SetText(QString::fromStdString(orv::FormatDottedNet(record->gateway)));
  ExchangeToControls();
  UpdateControlStates();
}

void CConfigDlgBar::ForgetShownCamera() {
  // Its camera is gone (a new discovery): nothing of it stays on screen, and "IP Update"
  // waits for the next camera; a new record at a reused address refills the group.
  shown_camera_ = nullptr;
  camera_shown_ = false;
  for (CIPAddressCtrlEx* field : {pc_ip_, ip_, mask_, gateway_}) field->Clear();
  serial_->clear();
  mac_->clear();
  UpdateControlStates();
}

void CConfigDlgBar::RefreshShownCamera(const orv::CameraRecord* record) {
  if (record == nullptr || record != shown_camera_) return;
  shown_camera_ = nullptr;
  ShowCamera(record);
}

void CConfigDlgBar::SetSelectionCount(int count) {
  selection_count_ = count;
  UpdateControlStates();
}

QString CConfigDlgBar::IpText() const { return ip_->Text(); }
QString CConfigDlgBar::MaskText() const { return mask_->Text(); }
QString CConfigDlgBar::GatewayText() const { return gateway_->Text(); }

QString CConfigDlgBar::StaticAddressProblem() const {
  const std::pair<const CIPAddressCtrlEx*, QString> entries[] = {
      {ip_, tr("IP Address")}, {mask_, tr("Subnet mask")}, {gateway_, tr("Gateway")}};
  for (const auto& [control, name] : entries)
    if (!control->IsValid()) return name + QStringLiteral(": ") + control->Problem();
  return {};
}

void CConfigDlgBar::ExchangeToControls() {
  const QSignalBlocker block(unicast_check_);
  unicast_check_->setChecked(unicast_);
}

void CConfigDlgBar::OnModeClicked(int mode) {
  addressing_mode_ = mode;
  UpdateControlStates();
}

void CConfigDlgBar::OnIpUpdateClicked() {
  unicast_ = unicast_check_->isChecked();
  if (target_ != nullptr) target_->PostCommand(orv::ids::ID_IP_UPDATE);
}

void CConfigDlgBar::UpdateControlStates() {
  unicast_ = unicast_check_->isChecked();
  unicast_check_->setEnabled(true);
  from_->setEnabled(unicast_);
  to_->setEnabled(unicast_);
  ports_->setEnabled(unicast_);
  protocol_->setEnabled(!unicast_);

  QRadioButton* radios[] = {apipa_, dhcp_, static_};
  for (int mode = 0; mode < 3; ++mode) {
    radios[mode]->setEnabled(camera_shown_);
    radios[mode]->setChecked(addressing_mode_ == mode);
  }
  pc_ip_->setEnabled(false);
  const bool editable = camera_shown_ && addressing_mode_ == 2;
  ip_->setEnabled(editable);
  mask_->setEnabled(editable);
  gateway_->setEnabled(editable);
  serial_->setEnabled(false);
  mac_->setEnabled(false);
  const bool free = target_ == nullptr || target_->CanCommandSelection();
  ip_update_->setEnabled(free && camera_shown_ && selection_count_ > 0);
}

void CConfigDlgBar::timerEvent(QTimerEvent* event) {
  if (event->timerId() == idle_timer_.timerId()) {
    UpdateControlStates();
    return;
  }
  QWidget::timerEvent(event);
}

}  // namespace orv
