// Classifies every line of a log file and prints throughput as one JSON object.
//   classify <Game.log>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/capture/classifier.h"
#include "gameplay/capture/owner_identity.h"

// The clock is read once here, so every line is classified against the same wall-clock instant
// instead of reading the clock again for each line.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <log file>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const auto now = std::chrono::system_clock::now();
  std::map<std::string, std::uint64_t> per_category;
  std::uint64_t lines = 0, bytes = 0, events = 0;
  // Reads in 1 MiB (1 << 20) blocks. A line split across two blocks waits in carry until its
  // newline arrives.
  std::vector<char> buf(1 << 20);
  std::string carry;
  double seconds = 0;

  keldra::OwnerIdentity owner;  // one log: as ingestion classifies it
  auto classify = [&](std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    ++lines;
    if (auto ev = keldra::classify_line(line, now, owner)) {
      ++events;
      ++per_category[ev->category];
    }
  };

  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    bytes += got;
    // Only splitting and classifying are timed, from here to the end of the block. The read above
    // is left out, so the rates exclude disk time.
    const auto start = std::chrono::steady_clock::now();
    std::string_view chunk(buf.data(), got);
    std::size_t pos = 0;
    for (std::size_t nl; (nl = chunk.find('\n', pos)) != std::string_view::npos; pos = nl + 1) {
      // This line began in an earlier block: its rest is appended, the joined line is classified,
      // and carry is emptied for the next one.
      if (!carry.empty()) {
        carry.append(chunk.substr(pos, nl - pos));
        classify(carry);
        carry.clear();
      } else {
        classify(chunk.substr(pos, nl - pos));
      }
    }
    carry.append(chunk.substr(pos));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // A final line with no closing newline is classified after the loop, and its time is not added
  // to seconds.
  if (!carry.empty()) classify(carry);

  // The rates divide by timed seconds only. With no timed work, as for an empty file, they are 0
  // instead of a division by zero.
  nlohmann::json out{
      {"file", argv[1]},
      {"bytes", bytes},
      {"lines", lines},
      {"events", events},
      {"seconds", seconds},
      {"linesPerSecond", seconds > 0 ? lines / seconds : 0.0},
      {"bytesPerSecond", seconds > 0 ? bytes / seconds : 0.0},
      {"eventsPerCategory", per_category},
  };
  // Compact dump. The replace handler substitutes invalid UTF-8, from the file name or a category,
  // instead of throwing.
  std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}
