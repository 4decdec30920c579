/*
 * Loads song or MIDI files and prints a description of each, as aligned text for a terminal or as
 * one JSON object a line. InfoCommand turns the options into a TInfoRequest, and ForEachFile calls
 * DescribeFile with it for the files. DescribeFile opens the file, adjusts the load info, and has
 * JsonText or PlainText build the whole description as a string, which goes out in a single
 * WriteOut. Both builders take their staff totals from Summarize, and pass strings through Text,
 * Shown or HeaderText according to where they will be read.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/json_writer.h"
#include "cli/open_for_command.h"
#include "cli/standard_output.h"
#include "midifile/smf_data.h"
#include "notation/score.h"
#include "perform/sounding_items.h"
#include "platform/text_encoding.h"
#include "songfile/open_song_file.h"

namespace ql::cli {

namespace {

struct TStaffSummary {
  std::vector<int> Types;
  long long Ticks = 0;
};

// Gathers the item types in staff order and the sum of the durations in one pass. The JSON shows
// both, the plain text only the ticks. A staff without items gives an empty list and 0.
TStaffSummary Summarize(const TMusicStaff& staff) {
  TStaffSummary summary;
  for (const auto& item : staff.Items) {
    summary.Types.push_back(item->GetItemType());
    summary.Ticks += item->GetDuration();
  }
  return summary;
}

// The text may still hold control characters after this, so what goes to a terminal takes Shown or
// HeaderText instead.
std::string Text(const char* field) {
  return TextToUtf8(field);
}

// Text for the terminal, where its control characters would act.
std::string Shown(const char* field) {
  return TerminalSafe(Text(field));
}

// A title, author or copyright line as the window's header shows it (no control
// characters are left in it), in the text and the JSON alike.
std::string HeaderText(const char* field) {
  return DisplayLine(Text(field));
}

// Text padded to a column of the given width as a terminal shows it.
std::string Column(const char* field, int width) {
  std::string text = Shown(field);
  // A printf width would count bytes, which differ from columns once a name holds characters
  // beyond ASCII. For width 10, "Piano" gets 5 spaces; a text 12 columns wide gets none and is not
  // cut, so it pushes the rest of its line to the right.
  text.append(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ');
  return text;
}

void WriteIntArray(TJsonWriter& json, const std::vector<int>& values) {
  json.BeginArray();
  for (int value : values) json.Int(value);
  json.EndArray();
}

void WriteItems(TJsonWriter& json, const TMusicStaff& staff) {
  json.Key("items");
  json.BeginArray();
  for (const TSoundingItem& item : SoundingItems(staff)) {
    json.BeginObject();
    json.Key("type");
    json.Int(item.Type);
    json.Key("tick");
    json.Int(item.Tick);
    json.Key("ticks");
    json.Int(item.Ticks);
    // These members, and the pitch members below, are written only for items that have them, so a
    // reader of the JSON must expect them to be absent.
    if (item.Durational) {
      json.Key("code");
      json.Int(item.Code);
      json.Key("dotted");
      json.Bool(item.Dotted);
      json.Key("triplet");
      json.Bool(item.Triplet);
      json.Key("grace");
      json.Bool(item.Grace);
    }
    if (item.Pitched) {
      json.Key("keys");
      WriteIntArray(json, item.Keys);
      json.Key("positions");
      WriteIntArray(json, item.Positions);
      json.Key("tie_in");
      json.Bool(item.TieIn);
      json.Key("tie_out");
      json.Bool(item.TieOut);
    }
    json.Key("clef");
    json.Int(item.Clef);
    json.EndObject();
  }
  json.EndArray();
}

// A MIDI file's description says which notation it shows.
struct TMidiDescription {
  // Null for a song file: this is how the functions below tell the two kinds of file apart. It is
  // borrowed, so the opened file must outlive the description.
  const TSMFData* Data = nullptr;
  TMidiNotation Notation = TMidiNotation::Exact;
  int StaffsLeftOut = 0;  // past the most a score shows
};

// One line of JSON; fileKey, when set, is put first as "file", so that the lines of many
// files tell which is which.
std::string JsonText(const TMusicScore& score, const TLoadInfo& info,
                     const TMidiDescription& midiFile, bool withItems, const std::string* fileKey) {
  const TSMFData* midi = midiFile.Data;
  TJsonWriter json;
  json.BeginObject();
  if (fileKey) {
    json.Key("file");
    json.String(*fileKey);
  }
  json.Key("status");
  json.Int(info.Status);
  json.Key("product");
  json.String(Text(info.ProductName));
  json.Key("writer_version");
  json.Int(info.WriterVersion);
  json.Key("writer_release_kind");
  json.Int(info.WriterReleaseKind);
  json.Key("older_revision");
  json.Bool(score.OlderRevision());
  json.Key("save_compressed");
  json.Bool(score.SaveCompressed());
  json.Key("title");
  json.String(HeaderText(score.Title));
  json.Key("author");
  json.String(HeaderText(score.Author));
  json.Key("copyright1");
  json.String(HeaderText(score.Copyright1));
  json.Key("copyright2");
  json.String(HeaderText(score.Copyright2));
  json.Key("comments");
  // Unlike the title lines, the comments are not made into a single display line here.
  json.String(Text(score.Comments));
  json.Key("staffs");
  json.BeginArray();
  for (const auto& staff : score.Staffs) {
    const TStaffSummary summary = Summarize(*staff);
    json.BeginObject();
    json.Key("name");
    json.String(Text(staff->StaffName));
    json.Key("group");
    json.String(Text(staff->GroupName));
    json.Key("channel");
    json.Int(staff->Channel);
    json.Key("device");
    json.Int(staff->Device);
    json.Key("muted");
    json.Bool(staff->Muted != 0);
    json.Key("transposition");
    json.Int(staff->Transposition);
    json.Key("volume");
    json.Int(staff->Volume);
    json.Key("pan");
    json.Int(staff->StereoPan);
    json.Key("patch");
    json.BeginObject();
    json.Key("bank_select");
    json.Bool(staff->Patch.BankSelect != 0);
    json.Key("bank");
    json.Int(staff->Patch.Bank);
    json.Key("program");
    json.Int(staff->Patch.Program);
    json.EndObject();
    json.Key("item_count");
    json.Int(staff->ItemCount());
    json.Key("types");
    json.BeginArray();
    for (int type : summary.Types) json.Int(type);
    json.EndArray();
    json.Key("ticks");
    json.Int(summary.Ticks);
    json.Key("lyric_lines");
    // A staff may have no lyrics object at all, which counts as 0 lines.
    json.Int(staff->Lyrics ? staff->Lyrics->LineCount() : 0);
    if (withItems) WriteItems(json, *staff);
    json.EndObject();
  }
  json.EndArray();
  // For a song file these members are left out, not written as null.
  if (midi) {
    json.Key("midi");
    json.BeginObject();
    json.Key("format");
    json.Int(midi->Format);
    json.Key("tracks");
    json.Int(midi->TrackCount);
    json.Key("division");
    json.Int(midi->Division);
    json.EndObject();
    json.Key("notation");
    json.String(MidiNotationName(midiFile.Notation));
    json.Key("staffs_left_out");
    json.Int(midiFile.StaffsLeftOut);
  }
  json.EndObject();
  // The newline ends the record, so that the objects of several files stay one a line.
  return json.Text() + "\n";
}

// The attribute lets the compiler check the arguments against the format, as it does for printf:
// the format is parameter 2 and the values start at 3.
void Appendf(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& text, const char* format, ...) {
  char line[512];
  std::va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the full length without the terminating null, even when it had to cut the
  // text. A length of 511 therefore fits in the 512 bytes, while 512 does not.
  if (static_cast<std::size_t>(length) < sizeof line) {
    text.append(line, static_cast<std::size_t>(length));
    return;
  }
  // For a length of 600 this takes 601 bytes, the last for the null that vsnprintf writes;
  // pop_back then drops it, leaving 600.
  std::string longer(static_cast<std::size_t>(length) + 1, '\0');
  // The first vsnprintf used up the argument list, so it must be started afresh before the second
  // pass.
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  longer.pop_back();
  text += longer;
}

std::string PlainText(const std::string& path, const TMusicScore& score, const TLoadInfo& info,
                      bool repaired, const TMidiDescription& midiFile) {
  const TSMFData* midi = midiFile.Data;
  std::string text;
  Appendf(text, "File:       %s%s\n", TerminalSafe(path).c_str(),
          repaired ? " (repaired copy)" : "");
  // A MIDI file has no writing program or compression to report, so its header and notation take
  // the place of those two lines.
  if (midi) {
    Appendf(text, "MIDI file:  format %d, %d tracks, division %d\n", midi->Format, midi->TrackCount,
            midi->Division);
    Appendf(text, "Notation:   %s\n", MidiNotationName(midiFile.Notation));
  } else {
    Appendf(text, "Written by: %s %s%s\n", Shown(info.ProductName).c_str(),
            VersionText(info).c_str(), score.OlderRevision() ? " (older format revision)" : "");
    Appendf(text, "Compressed: %s\n", score.SaveCompressed() ? "yes" : "no");
  }
  const std::pair<const char*, std::string> fields[] = {{"Title", HeaderText(score.Title)},
                                                        {"Author", HeaderText(score.Author)},
                                                        {"Copyright", HeaderText(score.Copyright1)},
                                                        {"Copyright", HeaderText(score.Copyright2)},
                                                        {"Comments", Shown(score.Comments)}};
  // Empty fields get no line. The label with its colon is padded to 11 columns and a space
  // follows, so values start in the same column as after "File:" above.
  for (const auto& [label, value] : fields)
    if (!value.empty())
      Appendf(text, "%-11s %s\n", (std::string(label) + ":").c_str(), value.c_str());
  if (midiFile.StaffsLeftOut > 0)
    Appendf(text, "Staffs:     %d (%d more left out)\n", score.StaffCount(),
            midiFile.StaffsLeftOut);
  else
    Appendf(text, "Staffs:     %d\n", score.StaffCount());
  for (int i = 0; i < score.StaffCount(); ++i) {
    const TMusicStaff& staff = *score.GetStaff(i);
    const TStaffSummary summary = Summarize(staff);
    // Staffs are numbered from 1 for the reader, though GetStaff counts from 0. The two names are
    // padded by Column beforehand, hence the plain %s.
    Appendf(text, "  %2d  %s group %s channel %2d  items %5d  ticks %lld%s\n", i + 1,
            Column(staff.StaffName, 24).c_str(), Column(staff.GroupName, 10).c_str(), staff.Channel,
            staff.ItemCount(), summary.Ticks, staff.Muted ? "  muted" : "");
  }
  return text;
}

// What info says of one file, and how: several files are told apart by a "==> FILE <=="
// line before each description and a blank line between them (as head does), or in JSON by
// a "file" member, one object a line.
struct TInfoRequest {
  bool Json = false;
  bool Items = false;
  bool Several = false;
  // Matters for MIDI files only, which are converted to a score on opening.
  TMidiConversionOptions Conversion;
};

int DescribeFile(const std::string& path, const TInfoRequest& request) {
  TOpenRequest open;
  open.Conversion = request.Conversion;
  TOpenedFile opened = OpenForCommand(path, open);
  if (!opened.Opened()) return kExitUnusable;
  TMusicScore& score = *opened.Score;
  const TMidiDescription midi{opened.Midi.get(), opened.Notation, opened.StaffsLeftOut};
  // A copy, so that the status can be changed below without touching what the opening reported.
  TLoadInfo info = opened.Info;
  if (midi.Data) {
    // A converted song is described as one read completely and saved plain.
    score.SetSaveCompressed(false);
    info.Status = kLoadComplete;
  }
  std::string text;
  if (request.Json) {
    // In JSON the path is only brought to UTF-8; the text form below uses TerminalSafe, since it
    // is meant for a terminal.
    const std::string name = TextToUtf8(path.c_str());
    text = JsonText(score, info, midi, request.Items, request.Several ? &name : nullptr);
  } else {
    if (request.Several) text = "==> " + TerminalSafe(path) + " <==\n";
    text += PlainText(path, score, info, opened.Repaired, midi);
  }
  // The description is complete before any of it is written, so a file that cannot be opened
  // leaves no half description behind.
  return WriteOut(text) ? kExitOk : kExitUnusable;
}

}  // namespace

int InfoCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "info",
      .Arguments = "FILE... [--json [--items]] [--readable]",
      .Help =
          "load and describe song files or MIDI files; with several, each description\n"
          "follows a line \"==> FILE <==\" (with --json: one object a line, its \"file\" first)\n"
          "  -j, --json      as JSON\n"
          "      --items     with --json: every item of every staff\n"
          "      --readable  convert a MIDI file to readable notation, not the exact one\n"
          "      --jobs N    work on N files at once (else as many as there are cores)\n",
      .Options = {{"json", 'j', false}, {"items", 0, false}, {"readable", 0, false}, kJobsOption},
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  int jobs = 1;
  if (const int done = ParseJobs(line, jobs); done != kGoOn) return done;
  TInfoRequest request;
  request.Json = line.Has("json");
  request.Items = line.Has("items");
  // Counts the files given, not those that open: with two files of which one fails, the other
  // still gets its heading or its "file" member.
  request.Several = line.Files().size() > 1;
  // Refused before any file is opened, since PlainText has no place for items and would drop the
  // option silently.
  if (request.Items && !request.Json) return line.Complain("--items needs --json");
  if (line.Has("readable")) request.Conversion.Notation = TMidiNotation::Readable;
  const std::vector<std::string>& files = line.Files();
  // A blank line parts one file's description from the one before.
  return ForEachFile(
      files.size(), [&](std::size_t i) { return DescribeFile(files[i], request); }, jobs,
      request.Json ? "" : "\n");
}

}  // namespace ql::cli
