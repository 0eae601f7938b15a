#include "ui/CameraTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace orv {

namespace {

constexpr char kContext[] = "CameraText";

// Every word the core may hand over: marked here so that the translation tools find them.
constexpr const char* kWords[] = {
    // The list's column headers (export/CameraColumns.h).
    QT_TRANSLATE_NOOP("CameraText", "IP"),
    QT_TRANSLATE_NOOP("CameraText", "Name"),
    QT_TRANSLATE_NOOP("CameraText", "Model"),
    QT_TRANSLATE_NOOP("CameraText", "IP Mode"),
    QT_TRANSLATE_NOOP("CameraText", "Http Port"),
    QT_TRANSLATE_NOOP("CameraText", "MAC Address"),
    QT_TRANSLATE_NOOP("CameraText", "Serial No"),
    QT_TRANSLATE_NOOP("CameraText", "Firmware Ver"),
    QT_TRANSLATE_NOOP("CameraText", "Firmware UpdateTime"),
    QT_TRANSLATE_NOOP("CameraText", "Cmd Result"),
    // A command's result (ops/DeviceCommands.h) and what a camera did not tell.
    QT_TRANSLATE_NOOP("CameraText", "Success"),
    QT_TRANSLATE_NOOP("CameraText", "Fail"),
    QT_TRANSLATE_NOOP("CameraText", "HTTP Status OK (200)"),
    QT_TRANSLATE_NOOP("CameraText", "FAIL"),
    QT_TRANSLATE_NOOP("CameraText", "Not Available"),
    QT_TRANSLATE_NOOP("CameraText", "Unauthorized"),
    QT_TRANSLATE_NOOP("CameraText", "Basic refused"),
    QT_TRANSLATE_NOOP("CameraText", "MAC mismatch"),
    QT_TRANSLATE_NOOP("CameraText", "Certificate changed"),
    // The check's verdicts (ops/CommandCheck.h), and its fixed findings.
    QT_TRANSLATE_NOOP("CameraText", "verified"),
    QT_TRANSLATE_NOOP("CameraText", "no restart seen"),
    QT_TRANSLATE_NOOP("CameraText", "did not come back"),
    QT_TRANSLATE_NOOP("CameraText", "not found"),
    QT_TRANSLATE_NOOP("CameraText", "kept the old firmware"),
    QT_TRANSLATE_NOOP("CameraText", "version not read"),
    QT_TRANSLATE_NOOP("CameraText", "found elsewhere (not verified)"),
    QT_TRANSLATE_NOOP("CameraText", "not checked"),
    QT_TRANSLATE_NOOP("CameraText", "checking…"),
    QT_TRANSLATE_NOOP("CameraText", "not changed"),
    QT_TRANSLATE_NOOP("CameraText", "clock not read"),
    // A set-time's check and the Clock column.
    QT_TRANSLATE_NOOP("CameraText", "in sync"),
    QT_TRANSLATE_NOOP("CameraText", "not in NTP mode"),
    QT_TRANSLATE_NOOP("CameraText", "other NTP servers"),
    QT_TRANSLATE_NOOP("CameraText", "NTP servers not read"),
    QT_TRANSLATE_NOOP("CameraText", "NTP setting not read"),
    // A new password's check (set-password).
    QT_TRANSLATE_NOOP("CameraText", "kept the old password"),
    QT_TRANSLATE_NOOP("CameraText", "new password not confirmed"),
    QT_TRANSLATE_NOOP("CameraText", "logged in with the new password"),
    QT_TRANSLATE_NOOP("CameraText", "the new password was refused"),
    QT_TRANSLATE_NOOP("CameraText", "no answer with the new password"),
    // How a camera was found (model/CameraRecord.h).
    QT_TRANSLATE_NOOP("CameraText", "broadcast"),
    QT_TRANSLATE_NOOP("CameraText", "onvif"),
    QT_TRANSLATE_NOOP("CameraText", "range"),
};

const QSet<QString>& Words() {
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* word : kWords) set.insert(QString::fromUtf8(word));
    return set;
  }();
  return words;
}

}  // namespace

QString CameraText(const QString& text) {
  if (!Words().contains(text)) return text;
  return QCoreApplication::translate(kContext, text.toUtf8().constData());
}

QString CameraTextList(const QString& text) {
  const QLatin1String separator(", ");
  QStringList parts = text.split(separator);
  // A count before a word ("3 verified", the check's summary) stays as it is.
  static const QRegularExpression kCounted(QStringLiteral("^(\\d+ )(.+)$"));
  for (QString& part : parts) {
    const QRegularExpressionMatch counted = kCounted.match(part);
    part = counted.hasMatch() && Words().contains(counted.captured(2))
               ? counted.captured(1) + CameraText(counted.captured(2))
               : CameraText(part);
  }
  return parts.join(separator);
}

}  // namespace orv
