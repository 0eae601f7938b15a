#pragma once
// A simulated camera's still picture: a small JPEG of its own (its name in a built-in bitmap
// font on a field coloured from its MAC), encoded with libjpeg-turbo, and the hostile ones
// (snapshot=): huge (a frame header of 60000x60000 pixels over a few bytes of data),
// truncated (cut in the middle of the scan), endless (bytes that never end), slow (one byte
// a second), none (no picture: the PSIA picture 404, no ONVIF media service).

#include <string>

#include "HttpResources.h"
#include "SimCamera.h"

namespace camsim {

inline constexpr const char* kPsiaPicturePath = "/PSIA/Streaming/channels/1/picture";
// Where an ONVIF camera's GetSnapshotUri points (on its own address).
inline constexpr const char* kOnvifSnapshotPath = "/onvif/snapshot.jpg";
inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 240;

// The camera's own JPEG (the same bytes for the same name and MAC); empty if libjpeg failed.
std::string CameraPicture(const SimCamera& camera);
// The picture the camera serves as its snapshot=... mode says: status 200 with the JPEG and
// how it leaves (HttpAnswer::endless, ::trickle_ms), or 404 for none.
HttpAnswer PictureAnswer(const SimCamera& camera);

}  // namespace camsim
