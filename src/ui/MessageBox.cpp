#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>
#include <deque>

namespace orv {

namespace {

// Beside its title a title bar holds the window's icon and buttons (minimise, maximise,
// close) and the frame's padding; window managers differ, this covers the common themes.
constexpr int kTitleBarAllowance = 160;

// Title bars draw the title in the desktop's font, often bold: measured bold to be safe.
int TitleBarWidth(const QString& caption) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarAllowance;
}

struct MessageBoxSeam {
  bool intercept = false;
  std::deque<bool> answers;
  std::deque<bool> check_answers;
  std::vector<ShownBox> shown;
};

MessageBoxSeam& TheMessageBoxSeam() {
  static MessageBoxSeam seam;
  return seam;
}

}  // namespace

bool MessageBox::Show(QWidget* owner, const QString& text, const QString& caption, Buttons buttons, Icon icon) {
  bool unused = false;
  return ShowWithCheck(owner, text, caption, buttons, icon, QString(), unused);
}

bool MessageBox::ShowWithCheck(QWidget* owner, const QString& text, const QString& caption, Buttons buttons, Icon icon,
                               const QString& check_text, bool& checked) {
  checked = false;
  MessageBoxSeam& seam = TheMessageBoxSeam();
  if (seam.intercept) {
    seam.shown.push_back({text, caption, buttons, icon, owner != nullptr, check_text});
    if (!check_text.isEmpty() && !seam.check_answers.empty()) {
      checked = seam.check_answers.front();
      seam.check_answers.pop_front();
    }
    if (seam.answers.empty()) return true;
    const bool answer = seam.answers.front();
    seam.answers.pop_front();
    return answer;
  }
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  switch (icon) {
    case kInformation:
      qicon = QMessageBox::Information;
      break;
    case kWarning:
      qicon = QMessageBox::Warning;
      break;
    case kError:
      qicon = QMessageBox::Critical;
      break;
    default:
      break;
  }
  QMessageBox::StandardButtons standard = QMessageBox::Ok;
  QMessageBox::StandardButton default_button = QMessageBox::Ok;
  switch (buttons) {
    case kOkCancel:
      standard = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case kYesNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      default_button = QMessageBox::Yes;
      break;
    case kYesNoDefaultNo:
      standard = QMessageBox::Yes | QMessageBox::No;
      default_button = QMessageBox::No;
      break;
    default:
      break;
  }
  QMessageBox box(qicon, caption, text, standard, owner);
  box.setObjectName(QStringLiteral("MessageBox"));
  // Boxes quote cameras and files: their texts are never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(default_button);
  // QMessageBox fixes its own size from its text; a spacer across the bottom of its grid
  // makes the least width one that shows the whole title (as far as the screen allows).
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    int width = TitleBarWidth(caption);
    if (const QScreen* screen = owner ? owner->screen() : QApplication::primaryScreen())
      width = std::min(width, screen->availableGeometry().width());
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(std::max(0, width - margins.left() - margins.right()), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  QCheckBox* check = nullptr;
  if (!check_text.isEmpty()) {
    check = new QCheckBox(check_text, &box);
    check->setObjectName(QStringLiteral("MessageBoxCheck"));
    box.setCheckBox(check);
  }
  const int answer = box.exec();
  checked = check && check->isChecked();
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void MessageBox::Intercept(bool on) {
  TheMessageBoxSeam().intercept = on;
  if (!on) {
    TheMessageBoxSeam().answers.clear();
    TheMessageBoxSeam().check_answers.clear();
  }
}

bool MessageBox::IsIntercepting() { return TheMessageBoxSeam().intercept; }

void MessageBox::QueueAnswer(bool ok) { TheMessageBoxSeam().answers.push_back(ok); }

void MessageBox::QueueCheckAnswer(bool checked) { TheMessageBoxSeam().check_answers.push_back(checked); }

const std::vector<ShownBox>& MessageBox::Shown() { return TheMessageBoxSeam().shown; }

void MessageBox::ClearShown() { TheMessageBoxSeam().shown.clear(); }

}  // namespace orv
