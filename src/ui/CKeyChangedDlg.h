#pragma once
// The box that says HTTPS cameras showed another certificate key than the one pinned for
// them, and that nothing was sent to them: one for every refusal of a batch or a discovery,
// each camera once (by MAC), with its name when the list has one, its address, its MAC,
// the pinned fingerprint and the new one. "Keep refusing" is the default (Enter, Esc, the
// window's close); "Accept the new keys" ends the dialog accepted, and the caller then
// forgets those pins (the next request pins the key shown then). Accepting sends nothing.
//
// Camera texts are shown as plain text only (never rich text), with control and direction
// characters replaced, in a read-only text box that can be selected and copied. At most
// kMaxCameras are listed; the rest are counted.
//
// UI thread only.

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class CKeyChangedDlg : public QDialog {
  Q_OBJECT

 public:
  struct Camera {
    QString name;  // empty when the list has none
    QString address;
    QString mac;
    QString pinned;     // "SHA256:..."
    QString presented;  // the key the camera showed
  };
  static constexpr size_t kMaxCameras = 500;

  // `cameras` as given, a MAC that comes again shown once (its first entry).
  explicit CKeyChangedDlg(std::vector<Camera> cameras, QWidget* parent = nullptr);

  // The cameras listed (after merging by MAC): the ones to forget on accept.
  const std::vector<Camera>& Cameras() const { return cameras_; }
  QLabel* Message() const { return message_; }
  QPlainTextEdit* KeyList() const { return key_list_; }
  QLabel* AcceptNote() const { return accept_note_; }
  QPushButton* AcceptButton() const { return accept_button_; }
  QPushButton* KeepButton() const { return keep_button_; }

  // A camera's text as the dialog shows it: control and direction characters replaced.
  static QString Shown(const QString& text);

 private:
  std::vector<Camera> cameras_;
  QLabel* message_ = nullptr;
  QPlainTextEdit* key_list_ = nullptr;
  QLabel* accept_note_ = nullptr;
  QPushButton* accept_button_ = nullptr;
  QPushButton* keep_button_ = nullptr;
};

}  // namespace orv
