/*
 * Writes a Table as aligned text or as CSV. WriteTable sizes each column to its widest cell,
 * including the header, then, given a terminal width, takes one column at a time off the widest
 * shrinkable column until lines fit; any cell longer than its column is cut and ends in "~". Both
 * writers convert cp437 cells to UTF-8 only when writing, so widths are counted in cp437 bytes.
 */
#include "cli/table_output.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vuvi::cli {

void WriteTable(std::ostream& out, const Table& table, std::optional<int> width) {
  const size_t columns = table.Headers.size();
  std::vector<size_t> widths(columns);
  for (size_t c = 0; c < columns; ++c) widths[c] = table.Headers[c].size();
  for (const auto& row : table.Rows) {
    // Every row must have at least as many cells as there are headers.
    for (size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  if (width) {
    // Every code page 437 character is one column on the terminal.
    size_t total = 0;
    for (size_t w : widths) total += w;
    total += 2 * (columns - 1);
    // One column is kept free: width 80 gives a limit of 79; the limit is never below 1.
    const size_t limit = static_cast<size_t>(std::max(*width - 1, 1));
    while (total > limit) {
      size_t widest = columns;
      for (size_t c = 0; c < columns; ++c) {
        // A column never shrinks below 4; on a tie the leftmost one is taken, since only a
        // strictly wider column replaces it.
        if (c < table.Shrinkable.size() && table.Shrinkable[c] && widths[c] > 4 &&
            (widest == columns || widths[c] > widths[widest])) {
          widest = c;
        }
      }
      // With no shrinkable column left, shrinking stops and lines may stay wider than the limit.
      if (widest == columns) break;
      --widths[widest];
      --total;
    }
  }
  const auto writeRow = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < columns; ++c) {
      std::string cell = cells[c];
      // For example, "Johnson" in a column of width 5 becomes "John~".
      if (cell.size() > widths[c]) cell = cell.substr(0, widths[c] - 1) + "~";
      if (c + 1 < columns) cell.resize(widths[c], ' ');
      line += cell;
      if (c + 1 < columns) line += "  ";
    }
    // The last cell is not padded; this also drops trailing blanks of the cell itself.
    line.erase(line.find_last_not_of(' ') + 1);
    out << Cp437ToUtf8(line) << '\n';
  };
  writeRow(table.Headers);
  for (const auto& row : table.Rows) writeRow(row);
}

std::string CsvField(const std::string& utf8) {
  // A field without a comma, quote or line break is written as it is.
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void WriteCsv(std::ostream& out, const Table& table) {
  const auto writeRow = [&out](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) line += ',';
      line += CsvField(Cp437ToUtf8(cells[c]));
    }
    out << line << '\n';
  };
  writeRow(table.Headers);
  for (const auto& row : table.Rows) writeRow(row);
}

}  // namespace vuvi::cli
