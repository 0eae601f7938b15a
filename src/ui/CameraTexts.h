#pragma once
// The fixed words the Qt-free core hands to the windows (a command's result, the check's
// verdicts, how a camera was found, the list's column headers, a firmware that could not be
// read) in the user's language. The core keeps its English words: the exports and the
// peers read them; only what a window shows goes through here, under the context
// "CameraText". Any other text (a camera's name, an address) comes back as it is.

#include <QString>

namespace orv {

// What the "Check" cell says while a check waits (the list keeps the English text).
inline constexpr char kCheckingText[] = "checking\u2026";

// One of the core's fixed words or phrases in the user's language; any other text unchanged.
QString CameraText(const QString& text);
// A text the core joins from such words with ", " ("Success, did not come back",
// "broadcast, onvif", "3 verified, 1 did not come back"), each part in the user's language.
QString CameraTextList(const QString& text);

}  // namespace orv
