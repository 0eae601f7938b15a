#pragma once
// The firmware image of a batch, read whole before anything goes on the network (the app's
// file dialog and the CLI's FILE alike). Plain file I/O on the calling thread.

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// The whole of a regular, non-empty file that fits a job's signed 32-bit length (a larger
// file cannot be sent whole, and cutting it to its low bits would upload a damaged image).
// Opened non-blocking, so that a FIFO chosen by mistake is refused instead of waited on.
// False, with `image` empty, when the file is missing, empty, no regular file, unreadable,
// shorter than its size or too large.
bool ReadFirmwareImage(const std::string& path, std::vector<uint8_t>& image);

// The SHA-256 of an image as 64 lower-case hex digits: what a confirmation shows and the
// change log records, so that the image sent can be told from any other.
std::string FirmwareImageSha256(const std::vector<uint8_t>& image);

}  // namespace orv
