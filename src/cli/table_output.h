#pragma once
// Rows of cells (code page 437) written as an aligned table, as CSV or as JSON lines.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vuvi::cli {

struct Table {
  std::vector<std::string> Headers;
  // Columns that may be cut to make the table fit the terminal (texts such as names).
  std::vector<bool> Shrinkable;
  std::vector<std::vector<std::string>> Rows;
};

// Columns aligned and separated by two blanks. With a terminal width, shrinkable columns are
// cut (ending in "~") until each line fits; without one every cell is written whole.
void WriteTable(std::ostream& out, const Table& table, std::optional<int> width);

// RFC 4180: fields with a comma, quote or line break are quoted, quotes doubled; CRLF ends
// each record. Cells are converted to UTF-8.
void WriteCsv(std::ostream& out, const Table& table);
// One CSV field of UTF-8 text.
std::string CsvField(const std::string& utf8);

}  // namespace vuvi::cli
