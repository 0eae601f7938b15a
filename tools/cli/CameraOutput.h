#pragma once
// The three ways the tool prints a camera list: TSV (the text export's format), JSON, and an
// aligned table for a person.

#include <ostream>
#include <string>
#include <vector>

#include "discovery/CameraRecord.h"

namespace orv::cli {

enum class OutputFormat { kTable, kTsv, kJson };

void PrintCameras(std::ostream& out, OutputFormat format, const std::vector<CameraRecordPtr>& cameras,
                  const std::vector<std::string>& results = {});

std::string JsonEscape(const std::string& text);

}  // namespace orv::cli
