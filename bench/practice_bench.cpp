// The practice model's figures, run by hand: practice_bench [MIDI FILE]
//  - building the practice buffer of a MIDI file (the largest of the corpus, say) at 80 %
//    tempo, transposed and looped twice, median of 20 builds;
//  - from a tempo or a mute change while playing to the first event the engine sends with
//    it, through the capture device (a file polled every 0.1 ms: an upper bound);
//  - the loop seam: capture times of a range looped eight times against the times the
//    practice buffer gives them, p50, p99 and the worst;
//  - the processor time the player takes while paused.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mididev/notice_queue.h"
#include "session/open_file.h"
#include "session/practice/practice_play.h"
#include "session/song_buffer.h"

namespace {

using namespace ql;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One line of the capture file: a time in microseconds, then the port and the three bytes of a
// MIDI message, as five numbers parted by white space.
struct TLine {
  long long Us;
  unsigned Port, Status, Data1, Data2;
};

// Reading stops at the first line that does not parse as five numbers, and a file that cannot be
// opened gives an empty list.
std::vector<TLine> Captured(const std::string& path) {
  std::vector<TLine> lines;
  std::ifstream in(path);
  TLine l{};
  while (in >> l.Us >> l.Port >> l.Status >> l.Data1 >> l.Data2) lines.push_back(l);
  return lines;
}

// Counts line ends, so a line still being written does not count until it is complete; a missing
// file counts as 0.
std::size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// Takes its values by copy, so the caller's order survives the sort. The rank is p times the
// count, rounded down and held to the last index: of 20 values, 0.5 picks index 10 and 1.0 picks
// index 19, the largest.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// A note on every eighth at 100 ms an eighth, on two staffs of channel 0.
TPracticeSource Steady(int eighths) {
  TPracticeSource source;
  source.Events.push_back(TMidiEvent::Tempo(0, 200000));
  // StaffOf runs parallel to Events, one entry for each event; the tempo belongs to no staff,
  // hence -1.
  source.StaffOf.push_back(-1);
  for (int i = 0; i < eighths; ++i)
    for (int staff = 0; staff < 2; ++staff) {
      // The low staff keeps to keys 60 to 71 and the high one to 72 to 83, so on their shared
      // channel neither ends the other's notes.
      const auto key = static_cast<uint8_t>(60 + staff * 12 + i % 12);
      source.Events.push_back(TMidiEvent::Message(i * 96, 0x90, key, 90));
      source.StaffOf.push_back(static_cast<int16_t>(staff));
      // A note on with velocity 0 ends the note, 16 ticks before the next eighth starts.
      source.Events.push_back(TMidiEvent::Message(i * 96 + 80, 0x90, key, 0));
      source.StaffOf.push_back(static_cast<int16_t>(staff));
    }
  // Indices are sorted instead of the events, so that the same order can then be applied to both
  // Events and StaffOf.
  std::vector<std::size_t> order(source.Events.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return MidiSortKey(source.Events[a]) < MidiSortKey(source.Events[b]);
  });
  TPracticeSource sorted = source;
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted.Events[i] = source.Events[order[i]];
    sorted.StaffOf[i] = source.StaffOf[order[i]];
  }
  sorted.StaffNames = {"Low", "High"};
  // The bars reach to the end of the last eighth, 16 ticks past its note's end: 16 eighths make
  // 1536 ticks.
  sorted.Bars = TBarMap::Whole(eighths * 96);
  return sorted;
}

void BuildFigure(const std::string& path) {
  const auto events = NewSongBuffer();
  // Opened once, outside the timing, and for its events only.
  TOpenedFile file =
      OpenFile(path, {.Notation = false, .Events = events.get(), .WarnOfOverflow = false});
  if (!file.Opened()) {
    std::fprintf(stderr, "practice_bench: %s does not open\n", path.c_str());
    return;
  }
  TPracticeSettings settings;
  settings.TempoPercent = 80;
  settings.Transpose = 2;
  settings.Passes = 2;
  std::vector<double> ms;
  for (int round = 0; round < 20; ++round) {
    const auto start = Clock::now();
    // Both the source and the output buffer are made anew each round, so their making is part of
    // the time; their destruction falls after the clock is read.
    const TPracticeSource source = PracticeSourceOfEvents(*events, nullptr);
    const auto out = NewSongBuffer();
    BuildPractice(source, settings, {}, *out);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("build %s (%d events): median %.1f ms, worst %.1f ms\n", path.c_str(),
              events->Count(), Percentile(ms, 0.5), Percentile(ms, 1.0));
}

// Hands the player its notices on the calling thread until it stops or the span is over. Waiting 1
// ms at a time lets both conditions be looked at again when no notice comes.
void Drive(TPracticePlay& play, TMidiNoticeQueue& notices, std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  while (play.Playing() && Clock::now() < until)
    if (const auto code = notices.Wait(1ms)) play.OnNotice(*code);
}

void ChangeFigure(const std::string& capture) {
  // 4000 eighths last 400 s, far longer than 30 rounds of at most about 1.2 s, so the song does
  // not run out midway.
  const TPracticeSource source = Steady(4000);
  TMidiManager manager;
  manager.ListMapperPort();
  TMidiNoticeQueue notices;
  TPracticePlay play(manager, source, notices.Sink());
  std::vector<double> ms;
  if (play.Play() != TPlayStart::Started) return;
  for (int round = 0; round < 30 && play.Playing(); ++round) {
    Drive(play, notices, 150ms);
    TPracticeSettings settings;
    // Even rounds set a tempo from 90 to 118 % and unmute the second staff; odd rounds go back to
    // the default tempo and mute it. Each round thus differs from the one before.
    if (round % 2 == 0) settings.TempoPercent = 90 + round;
    settings.Staffs = {{}, {.Mute = round % 2 == 1}};
    // Counted before the settings are handed over, so that a line written during that call is
    // noticed too.
    const std::size_t before = LineCount(capture);
    const auto start = Clock::now();
    play.SetSettings(settings);
    while (LineCount(capture) == before && Clock::now() - start < 1s)
      std::this_thread::sleep_for(100us);
    // A round in which nothing arrives is entered at its limit of about 1000 ms.
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  play.Stop();
  std::printf("change to first event: p50 %.2f ms, p99 %.2f ms, worst %.2f ms (%zu changes)\n",
              Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0), ms.size());
}

void SeamFigure(const std::string& capture) {
  // ChangeFigure captured to the same path; its notes must not be counted among this run's.
  std::filesystem::remove(capture);
  const TPracticeSource source = Steady(16);
  TMidiManager manager;
  manager.ListMapperPort();
  TMidiNoticeQueue notices;
  TPracticePlay play(manager, source, notices.Sink());
  TPracticeSettings settings;
  settings.Passes = 8;
  play.SetSettings(settings);
  if (play.Play() != TPlayStart::Started) return;
  // Eight passes of 1.6 s take about 13 s; the 60 s are only a limit.
  Drive(play, notices, 60s);
  std::vector<long long> expected;
  const TMidiSongEventBuf& buffer = play.Buffer();
  std::vector<TMidiEvent> events;
  for (int i = 0; i < buffer.Count(); ++i) events.push_back(buffer.EventAt(i));
  // Built from all the events, since the tempo events are needed to turn ticks into microseconds.
  const TSongTime time(events);
  for (const TMidiEvent& e : events)
    if (e.IsNoteStart()) expected.push_back(time.MicrosecondsAt(e.Time));
  std::vector<long long> heard;
  for (const TLine& l : Captured(capture))
    if ((l.Status & 0xF0) == 0x90 && l.Data2 > 0) heard.push_back(l.Us);
  // Notes are paired by position below, so one lost or extra note would shift all that follow;
  // unequal counts are reported instead of errors.
  if (heard.size() != expected.size() || heard.empty()) {
    std::printf("seam: %zu notes heard of %zu\n", heard.size(), expected.size());
    return;
  }
  // Against the schedule, its constant offset (the output's own delay) taken out.
  std::vector<double> offsets;
  for (std::size_t i = 0; i < heard.size(); ++i)
    offsets.push_back(static_cast<double>(heard[i] - expected[i]) / 1000.0);
  // The median stands for the constant delay, so a few late notes hardly move it: offsets of 2.0,
  // 2.1 and 2.6 ms give 2.1, and errors of 0.1, 0 and 0.5 ms.
  const double offset = Percentile(offsets, 0.5);
  std::vector<double> error;
  for (const double o : offsets) error.push_back(std::abs(o - offset));
  std::printf("loop seam, %zu notes over 8 passes: error p50 %.3f ms, p99 %.3f ms, worst %.3f ms\n",
              heard.size(), Percentile(error, 0.5), Percentile(error, 0.99),
              Percentile(error, 1.0));
}

void IdleFigure() {
  const TPracticeSource source = Steady(400);
  TMidiManager manager;
  manager.ListMapperPort();
  TMidiNoticeQueue notices;
  TPracticePlay play(manager, source, notices.Sink());
  if (play.Play() != TPlayStart::Started) return;
  // Playing first gets the output running, so the pause is measured on a player in use; the 40 s
  // song is far from its end.
  Drive(play, notices, 300ms);
  play.Pause();
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(2s);
  getrusage(RUSAGE_SELF, &after);
  // User and system time of the whole process, all its threads together; this thread sleeps
  // meanwhile and adds next to nothing.
  const auto us = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000LL + r.ru_utime.tv_usec +
           r.ru_stime.tv_usec;
  };
  std::printf("paused for 2 s: %.2f ms of processor time\n",
              static_cast<double>(us(after) - us(before)) / 1000.0);
  play.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ql_practice_bench." + std::to_string(getpid()));
  // The process id in the name keeps runs at the same time apart. The directory and the variables
  // are in place before the first TMidiManager is made.
  std::filesystem::create_directories(dir);
  const std::string capture = (dir / "capture.txt").string();
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("QLMID_CAPTURE", capture.c_str(), 1);
  setenv("QLMID_MAPPER", "Capture", 1);
  if (argc > 1) BuildFigure(argv[1]);
  ChangeFigure(capture);
  SeamFigure(capture);
  IdleFigure();
  // Each figure's player and manager are local to its function, so they are gone before their
  // directory is removed.
  std::filesystem::remove_all(dir);
  return 0;
}
