#pragma once
// The three ways the tool prints a camera list: TSV (the text export's format), JSON, and an
// aligned table for a person.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "export/CameraInventory.h"  // AddressCheckText
#include "model/CameraRecord.h"

namespace orv::cli {

enum class OutputFormat { kTable, kTsv, kJson };

// The cameras as `format` says. A table with `table_columns` (non-zero: the terminal's
// width) is fitted into that many columns, step by step until it fits: Clock, Cmd Result,
// Firmware UpdateTime, Found By, Http Port, IP Mode, Firmware Ver and Serial No are left
// out in that order, then Model is shortened (to 12 columns at the least, ending in "…")
// and then left out, then Name is shortened (to 8 columns at the least). IP, Name and MAC
// Address always stay; discover's help and the man page state the same order. 0 leaves
// the table whole. TSV and JSON are never trimmed.
void PrintCameras(std::ostream& out, OutputFormat format, const std::vector<CameraRecord*>& cameras,
                  const std::vector<std::string>& results = {}, size_t table_columns = 0);

// Terminal columns of a UTF-8 text: East Asian wide characters (Hangul, CJK, full-width
// forms) take two, every other character one.
size_t Width(const std::string& s);

// A JSON string's content: always valid UTF-8 (U+FFFD for other bytes), controls escaped.
std::string JsonEscape(const std::string& text);

}  // namespace orv::cli
