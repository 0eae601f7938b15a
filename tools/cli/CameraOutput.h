#pragma once
// The three ways the tool prints a camera list: TSV (the text export's format), JSON, and an
// aligned table for a person.

#include <ostream>
#include <string>
#include <vector>

#include "model/CameraRecord.h"

namespace orv::cli {

enum class OutputFormat { kTable, kTsv, kJson };

void PrintCameras(std::ostream& out, OutputFormat format, const std::vector<CameraRecord*>& cameras,
                  const std::vector<std::string>& results = {});

// "ok", "other sender" (the reply came from another address than the one it names: no
// request unless the user names it) or "never" (an address that is never contacted).
const char* AddressCheckText(AddressTrust trust);

// A JSON string's content: always valid UTF-8 (U+FFFD for other bytes), controls escaped.
std::string JsonEscape(const std::string& text);

}  // namespace orv::cli
