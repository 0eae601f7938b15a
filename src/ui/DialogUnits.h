#pragma once
// Dialog templates give positions in dialog units: a quarter of the font's average
// character width horizontally, an eighth of its line height vertically.

#include <QFontMetrics>
#include <QRect>

namespace orv {

inline QSize DialogBaseUnits(const QFontMetrics& metrics) {
  // The average over the Latin letters, rounded, as the classic dialog manager measures it.
  const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return QSize((metrics.horizontalAdvance(sample) / 26 + 1) / 2, metrics.height());
}

inline QRect DialogUnitRect(const QFontMetrics& metrics, int x, int y, int w, int h) {
  const QSize base = DialogBaseUnits(metrics);
  return QRect(x * base.width() / 4, y * base.height() / 8, w * base.width() / 4, h * base.height() / 8);
}

}  // namespace orv
