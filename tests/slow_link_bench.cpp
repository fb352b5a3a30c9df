// The start over a slow link: the program on a pseudo-terminal, a relay that
// delays each direction by half a round trip, and at its far end a terminal
// that answers the start's queries as xterm as a VT340 does (sixel, no cell
// size, the sixel geometry, ■ one column wide), under a UTF-8 locale or
// under LANG=C (where the width probe's answer tells the encoding). Counters,
// in milliseconds from the program's start to what the far end has received:
// the first frame, the first frame in UTF-8, the first sixel picture, the
// title's block letters drawn solid, and the aim for the last two (two round
// trips and 300 ms).
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "harness/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The replies of `xterm -ti vt340` without window operations, in 80 x 25.
struct Query {
  std::string_view query;
  std::string_view reply;
};
constexpr Query QUERIES[] = {
    {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
    {"\x1b[?2;1;0S", "\x1b[?2;0;640;425S"},
    {"\x1b[?1;1;0S", "\x1b[?1;0;1024S"},
    {"\x1b]11;?\x1b\\", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"\x1b[c", "\x1b[?63;1;2;4;6;9;15;16;22;28c"},
    {"\x1b[6n", ""},  // a cursor report, one column on after ■
};

// The far end: what it has received, and its answers to the queries in it.
class FarEnd {
 public:
  std::string feed(std::string_view bytes) {
    received += bytes;
    std::string replies;
    while (true) {
      std::size_t first = std::string::npos;
      const Query* found = nullptr;
      for (const Query& q : QUERIES) {
        const std::size_t at = received.find(q.query, scanned_);
        if (at < first) {
          first = at;
          found = &q;
        }
      }
      if (found == nullptr) return replies;
      if (found->reply.empty()) {
        const std::string_view square = "■";
        const bool after_square =
            first >= square.size() &&
            received.compare(first - square.size(), square.size(), square) == 0;
        replies += after_square ? "\x1b[1;2R" : "\x1b[1;1R";
      } else {
        replies += found->reply;
      }
      scanned_ = first + found->query.size();
    }
  }

  std::string received;

 private:
  std::size_t scanned_ = 0;
};

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

struct Times {
  double first_frame = 0;
  double utf8_frame = 0;
  double picture = 0;
  double title = 0;
};

// How a composed frame that paints the whole screen begins.
constexpr std::string_view REPAINT = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";

// One start through the relay; the times of each thing the far end saw.
std::optional<Times> start_through_relay(std::chrono::milliseconds round_trip, bool plain_locale) {
  const auto half = round_trip / 2;
  const Clock::time_point start = Clock::now();
  harness::PseudoTerminal program({TOV_BINARY}, {plain_locale ? "LANG=C" : "LC_ALL=C.UTF-8",
                                                 "TERM=xterm-256color", "MDELAY=0"});
  FarEnd far;
  std::deque<Chunk> to_far, to_program;
  std::size_t relayed = 0;
  std::optional<Clock::time_point> frame, utf8_frame, picture, title;
  const auto since_start = [&](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - start).count();
  };
  while (!(picture && title) && Clock::now() - start < std::chrono::seconds(10)) {
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(50);
    for (const auto* queue : {&to_far, &to_program}) {
      if (!queue->empty()) next = std::min(next, queue->front().due);
    }
    program.read_for(std::chrono::ceil<std::chrono::milliseconds>(
        std::max(next - Clock::now(), Clock::duration::zero())));
    if (program.output.size() > relayed) {
      to_far.push_back({Clock::now() + half, program.output.substr(relayed)});
      relayed = program.output.size();
    }
    const Clock::time_point now = Clock::now();
    for (; !to_far.empty() && to_far.front().due <= now; to_far.pop_front()) {
      const std::string replies = far.feed(to_far.front().bytes);
      if (!replies.empty()) to_program.push_back({now + half, replies});
      if (!frame && far.received.find("\x1b[2J") != std::string::npos) frame = now;
      if (!utf8_frame && far.received.find(REPAINT) != std::string::npos) utf8_frame = now;
      if (!picture && far.received.find("\x1bP0;0;0q") != std::string::npos) picture = now;
      if (!title && far.received.find("██") != std::string::npos) title = now;
    }
    for (; !to_program.empty() && to_program.front().due <= now; to_program.pop_front()) {
      program.send(to_program.front().bytes);
    }
    if (program.ended()) break;
  }
  kill(program.pid(), SIGTERM);
  program.wait_end();
  if (!frame || !utf8_frame || !picture || !title) return std::nullopt;
  return Times{since_start(*frame), since_start(*utf8_frame), since_start(*picture),
               since_start(*title)};
}

void BM_StartOverASlowLink(benchmark::State& state) {
  const std::chrono::milliseconds round_trip(state.range(0));
  Times last;
  for (auto _ : state) {
    const std::optional<Times> times = start_through_relay(round_trip, state.range(1) != 0);
    if (!times) {
      state.SkipWithError("no UTF-8 frame, no pictures or no solid title within 10 s");
      return;
    }
    last = *times;
  }
  state.counters["first_frame_ms"] = last.first_frame;
  state.counters["utf8_frame_ms"] = last.utf8_frame;
  state.counters["picture_ms"] = last.picture;
  state.counters["title_ms"] = last.title;
  state.counters["aim_ms"] = 2.0 * static_cast<double>(round_trip.count()) + 300;
}
BENCHMARK(BM_StartOverASlowLink)
    ->ArgNames({"round_trip", "plain_locale"})
    ->ArgsProduct({{0, 250, 600}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
