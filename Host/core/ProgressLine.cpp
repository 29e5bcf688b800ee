#include "ProgressLine.h"

#include <algorithm>
#include <cstdlib>

#include "os/HostOs.h"

namespace TlPryx {
namespace {

constexpr size_t kNames = 2;      // file names shown at most
constexpr size_t kBar = 20;       // cells of the bar, when there is room
constexpr size_t kShortStep = 12; // a step's name is cut to no fewer bytes than this, "..." among them
constexpr size_t kDefaultColumns = 80;
const std::string kEllipsis = "...";

// The first `bytes` of `text` or fewer, ending between two characters.
std::string Cut(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string Shortened(const std::string& step, size_t bytes) {
  if (step.size() <= bytes) return step;
  return Cut(step, bytes - kEllipsis.size()) + kEllipsis;
}

std::string Files(const std::vector<std::string>& files, size_t names) {
  std::string text;
  for (size_t i = 0; i < files.size() && i < names; ++i) text += (i == 0 ? ": " : ", ") + files[i];
  if (names > 0 && files.size() > names) text += " and " + std::to_string(files.size() - names) + " more";
  return text;
}

std::string Line(const std::string& step, const std::string& body) { return "tlpryx: " + step + ": " + body; }

// "[#####               ] " for a share, rounded down (full only when all is done); nothing for no cells.
std::string Bar(double share, size_t cells) {
  if (share < 0 || cells == 0) return "";
  const auto filled = std::min(cells, static_cast<size_t>(std::min(share, 1.0) * static_cast<double>(cells)));
  return "[" + std::string(filled, '#') + std::string(cells - filled, ' ') + "] ";
}

} // namespace

std::string FitProgressLine(const ProgressLineParts& parts, size_t columns) {
  const size_t room = columns > 1 ? columns - 1 : 1;
  const std::string body = parts.head + Bar(parts.share, kBar) + parts.tail;
  for (size_t names = std::min(kNames, parts.files.size());; --names) {
    const std::string line = Line(parts.step, body + Files(parts.files, names));
    if (line.size() <= room) return line;
    if (names == 0) break;
  }
  // The step's name gets what the rest leaves, then the bar gives way.
  std::string line;
  for (const size_t cells : {kBar, kBar / 2, size_t{0}}) {
    const std::string rest = parts.head + Bar(parts.share, cells) + parts.tail;
    const size_t others = Line("", rest).size();
    const size_t stepRoom = room > others ? room - others : 0;
    line = Line(Shortened(parts.step, std::max(stepRoom, std::min(kShortStep, parts.step.size()))), rest);
    if (line.size() <= room) return line;
  }
  return Cut(line, room);
}

size_t ProgressColumns() {
  if (const size_t columns = Os::ErrorTerminalColumns()) return columns;
  if (const char* text = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long columns = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && columns > 0 && columns < 100000) return static_cast<size_t>(columns);
  }
  return kDefaultColumns;
}

} // namespace TlPryx
