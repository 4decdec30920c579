#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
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

TStaffSummary Summarize(const TMusicStaff& staff) {
  TStaffSummary summary;
  for (const auto& item : staff.Items) {
    summary.Types.push_back(item->GetItemType());
    summary.Ticks += item->GetDuration();
  }
  return summary;
}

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
  const TSMFData* Data = nullptr;
  TMidiNotation Notation = TMidiNotation::Exact;
  int StaffsLeftOut = 0;  // past the most a score shows
};

void WriteJson(const TMusicScore& score, const TLoadInfo& info, const TMidiDescription& midiFile,
               bool withItems) {
  const TSMFData* midi = midiFile.Data;
  TJsonWriter json;
  json.BeginObject();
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
    json.Int(staff->Lyrics ? staff->Lyrics->LineCount() : 0);
    if (withItems) WriteItems(json, *staff);
    json.EndObject();
  }
  json.EndArray();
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
  PrintOut("%s\n", json.Text().c_str());
}

void WriteText(const std::string& path, const TMusicScore& score, const TLoadInfo& info,
               bool repaired, const TMidiDescription& midiFile) {
  const TSMFData* midi = midiFile.Data;
  PrintOut("File:       %s%s\n", TerminalSafe(path).c_str(), repaired ? " (repaired copy)" : "");
  if (midi) {
    PrintOut("MIDI file:  format %d, %d tracks, division %d\n", midi->Format, midi->TrackCount,
             midi->Division);
    PrintOut("Notation:   %s\n", MidiNotationName(midiFile.Notation));
  } else {
    PrintOut("Written by: %s %s%s\n", Shown(info.ProductName).c_str(), VersionText(info).c_str(),
             score.OlderRevision() ? " (older format revision)" : "");
    PrintOut("Compressed: %s\n", score.SaveCompressed() ? "yes" : "no");
  }
  const std::pair<const char*, std::string> fields[] = {{"Title", HeaderText(score.Title)},
                                                        {"Author", HeaderText(score.Author)},
                                                        {"Copyright", HeaderText(score.Copyright1)},
                                                        {"Copyright", HeaderText(score.Copyright2)},
                                                        {"Comments", Shown(score.Comments)}};
  for (const auto& [label, value] : fields)
    if (!value.empty()) PrintOut("%-11s %s\n", (std::string(label) + ":").c_str(), value.c_str());
  if (midiFile.StaffsLeftOut > 0)
    PrintOut("Staffs:     %d (%d more left out)\n", score.StaffCount(), midiFile.StaffsLeftOut);
  else
    PrintOut("Staffs:     %d\n", score.StaffCount());
  for (int i = 0; i < score.StaffCount(); ++i) {
    const TMusicStaff& staff = *score.GetStaff(i);
    const TStaffSummary summary = Summarize(staff);
    PrintOut("  %2d  %s group %s channel %2d  items %5d  ticks %lld%s\n", i + 1,
             Column(staff.StaffName, 24).c_str(), Column(staff.GroupName, 10).c_str(),
             staff.Channel, staff.ItemCount(), summary.Ticks, staff.Muted ? "  muted" : "");
  }
}

}  // namespace

int InfoCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "info",
      .Arguments = "FILE [--json [--items]] [--readable]",
      .Help =
          "load and describe a song file\n"
          "  -j, --json      as JSON\n"
          "      --items     with --json: every item of every staff\n"
          "      --readable  convert a MIDI file to readable notation, not the exact one\n",
      .Options = {{"json", 'j', false}, {"items", 0, false}, {"readable", 0, false}},
      .MinFiles = 1,
      .MaxFiles = 1};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const std::string& path = line.Files()[0];
  const bool asJson = line.Has("json");
  const bool withItems = line.Has("items");
  if (withItems && !asJson) return line.Complain("--items needs --json");
  TMidiConversionOptions conversion;
  if (line.Has("readable")) conversion.Notation = TMidiNotation::Readable;

  TOpenRequest request;
  request.Conversion = conversion;
  TOpenedFile opened = OpenForCommand(path, request);
  if (!opened.Opened()) return kExitUnusable;
  TMusicScore& score = *opened.Score;
  const TMidiDescription midi{opened.Midi.get(), opened.Notation, opened.StaffsLeftOut};
  TLoadInfo info = opened.Info;
  if (midi.Data) {
    // A converted song is described as one read completely and saved plain.
    score.SetSaveCompressed(false);
    info.Status = kLoadComplete;
  }
  if (asJson)
    WriteJson(score, info, midi, withItems);
  else
    WriteText(path, score, info, opened.Repaired, midi);
  return kExitOk;
}

}  // namespace ql::cli
