/*
 * Turns a track's own name, or its channel and program, into the text that labels a staff. A track
 * name is trimmed, tested for being a credit and only then shortened, so an empty result tells the
 * caller to take the name from the channel and the General MIDI table instead. Two names that
 * differ only in a high or low mark can be merged into one. Matching is done on lower-case copies,
 * while results keep the spelling of the input. No state is kept between calls.
 */
#include "import/readable/instrument_names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/text_encoding.h"

namespace ql {

namespace {

// Channels count from 0 here, so this is the one MIDI users know as channel 10.
constexpr int kPercussionChannel = 9;

// Indexed by program number from 0, so the order is fixed by General MIDI and an entry can't be
// moved. The list must stay full: a missing entry would leave a null pointer at the end, which
// can't be made into a std::string.
constexpr const char* kGeneralMidiNames[128] = {"Acoustic Grand Piano",
                                                "Bright Acoustic Piano",
                                                "Electric Grand Piano",
                                                "Honky-tonk Piano",
                                                "Electric Piano 1",
                                                "Electric Piano 2",
                                                "Harpsichord",
                                                "Clavinet",
                                                "Celesta",
                                                "Glockenspiel",
                                                "Music Box",
                                                "Vibraphone",
                                                "Marimba",
                                                "Xylophone",
                                                "Tubular Bells",
                                                "Dulcimer",
                                                "Drawbar Organ",
                                                "Percussive Organ",
                                                "Rock Organ",
                                                "Church Organ",
                                                "Reed Organ",
                                                "Accordion",
                                                "Harmonica",
                                                "Tango Accordion",
                                                "Acoustic Guitar (nylon)",
                                                "Acoustic Guitar (steel)",
                                                "Electric Guitar (jazz)",
                                                "Electric Guitar (clean)",
                                                "Electric Guitar (muted)",
                                                "Overdriven Guitar",
                                                "Distortion Guitar",
                                                "Guitar Harmonics",
                                                "Acoustic Bass",
                                                "Electric Bass (finger)",
                                                "Electric Bass (pick)",
                                                "Fretless Bass",
                                                "Slap Bass 1",
                                                "Slap Bass 2",
                                                "Synth Bass 1",
                                                "Synth Bass 2",
                                                "Violin",
                                                "Viola",
                                                "Cello",
                                                "Contrabass",
                                                "Tremolo Strings",
                                                "Pizzicato Strings",
                                                "Orchestral Harp",
                                                "Timpani",
                                                "String Ensemble 1",
                                                "String Ensemble 2",
                                                "Synth Strings 1",
                                                "Synth Strings 2",
                                                "Choir Aahs",
                                                "Voice Oohs",
                                                "Synth Voice",
                                                "Orchestra Hit",
                                                "Trumpet",
                                                "Trombone",
                                                "Tuba",
                                                "Muted Trumpet",
                                                "French Horn",
                                                "Brass Section",
                                                "Synth Brass 1",
                                                "Synth Brass 2",
                                                "Soprano Sax",
                                                "Alto Sax",
                                                "Tenor Sax",
                                                "Baritone Sax",
                                                "Oboe",
                                                "English Horn",
                                                "Bassoon",
                                                "Clarinet",
                                                "Piccolo",
                                                "Flute",
                                                "Recorder",
                                                "Pan Flute",
                                                "Blown Bottle",
                                                "Shakuhachi",
                                                "Whistle",
                                                "Ocarina",
                                                "Lead 1 (square)",
                                                "Lead 2 (sawtooth)",
                                                "Lead 3 (calliope)",
                                                "Lead 4 (chiff)",
                                                "Lead 5 (charang)",
                                                "Lead 6 (voice)",
                                                "Lead 7 (fifths)",
                                                "Lead 8 (bass + lead)",
                                                "Pad 1 (new age)",
                                                "Pad 2 (warm)",
                                                "Pad 3 (polysynth)",
                                                "Pad 4 (choir)",
                                                "Pad 5 (bowed)",
                                                "Pad 6 (metallic)",
                                                "Pad 7 (halo)",
                                                "Pad 8 (sweep)",
                                                "FX 1 (rain)",
                                                "FX 2 (soundtrack)",
                                                "FX 3 (crystal)",
                                                "FX 4 (atmosphere)",
                                                "FX 5 (brightness)",
                                                "FX 6 (goblins)",
                                                "FX 7 (echoes)",
                                                "FX 8 (sci-fi)",
                                                "Sitar",
                                                "Banjo",
                                                "Shamisen",
                                                "Koto",
                                                "Kalimba",
                                                "Bagpipe",
                                                "Fiddle",
                                                "Shanai",
                                                "Tinkle Bell",
                                                "Agogo",
                                                "Steel Drums",
                                                "Woodblock",
                                                "Taiko Drum",
                                                "Melodic Tom",
                                                "Synth Drum",
                                                "Reverse Cymbal",
                                                "Guitar Fret Noise",
                                                "Breath Noise",
                                                "Seashore",
                                                "Bird Tweet",
                                                "Telephone Ring",
                                                "Helicopter",
                                                "Applause",
                                                "Gunshot"};

}  // namespace

const char* GeneralMidiName(int program) {
  // The mask keeps the index inside the table for any int: 128 wraps to 0 and -1 to 127. A caller
  // for whom a negative program means "none" must replace it beforehand.
  return kGeneralMidiNames[program & 0x7F];
}

namespace {

// Cuts blanks, tabs and line breaks from both ends and leaves those between words.
std::string Trimmed(const std::string& text) {
  constexpr const char* kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  // Text of blanks alone ends here; substr would throw if it were given npos as its start.
  if (first == std::string::npos) return {};
  // The second search can't fail, since a character that is no blank was just found. For "  Bass
  // \n" first is 2 and the last is 5, so 5 - 2 + 1 = 4 characters are taken.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Works byte for byte, so the result is as long as the input; WithoutHighLow relies on that to cut
// the original by the length of the copy.
std::string Lowered(const std::string& text) {
  std::string lower;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes beyond ASCII have where char is signed.
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Expects a trimmed name, as a leading blank would keep the openings from matching.
bool IsCredit(const std::string& name) {
  // These count at the start only, since they also turn up inside ordinary names: "Lullaby Flute"
  // contains "by ". The blank that ends "by " keeps a name such as "Bypass" from matching.
  static constexpr std::array kOpenings = {
      "sequenced", "sequence by", "seq. by",     "seq by",        "arranged",
      "arr. ",     "arr by",      "transcribed", "written by",    "composed by",
      "by ",       "created by",  "midi by",     "programmed by", "converted by",
      "copyright", "(c)",         "\xc2\xa9",    "http",          "www."};
  // Marks distinctive enough to count wherever they stand, so "Strings, sequenced by ..." is a
  // credit too, although the bare "sequenced" counts only as an opening.
  static constexpr std::array kAnywhere = {"(c)", "\xc2\xa9", "copyright", "sequenced by",
                                           "@",   "http://",  "www."};
  // Entries of both lists have to be in lower case, because they are compared with this copy.
  const std::string lower = Lowered(name);
  for (const char* opening : kOpenings)
    if (lower.starts_with(opening)) return true;
  for (const char* mark : kAnywhere)
    if (lower.find(mark) != std::string::npos) return true;
  return false;
}

// A name without its "(hi)" or "(lo)" mark; empty when it carries none. high tells which.
std::string WithoutHighLow(const std::string& name, bool& high) {
  // The blank in " hi" and " lo" makes the mark a word of its own: without it "Cello" would lose
  // its end and pass for a low half. No ending here is the end of another, so the order doesn't
  // matter.
  static constexpr std::array<std::pair<const char*, bool>, 6> kMarks = {{{"(hi)", true},
                                                                          {"(lo)", false},
                                                                          {"(high)", true},
                                                                          {"(low)", false},
                                                                          {" hi", true},
                                                                          {" lo", false}}};
  const std::string lower = Lowered(Trimmed(name));
  for (const auto& [mark, isHigh] : kMarks) {
    const std::string text = mark;
    // The name must be longer than the mark, so one that is nothing but "(hi)" counts as unmarked
    // and never yields an empty shared name.
    if (lower.size() > text.size() && lower.ends_with(text)) {
      high = isHigh;
      // The length comes from the lower-case copy but the cut is made in the original spelling:
      // "Bongo (hi)" has 10 characters, less 4 leaves "Bongo ", and the outer trim drops the
      // blank.
      return Trimmed(Trimmed(name).substr(0, lower.size() - text.size()));
    }
  }
  // high keeps the value the caller gave it, so it means something only when the result isn't
  // empty.
  return {};
}

}  // namespace

// Lengths are counted in bytes. A name that already fits comes back as it is, blanks at its ends
// included. Otherwise the search starts at longest itself, a valid index because the name is
// longer, so a word that exactly fills the field is kept whole.
std::string FittedName(const std::string& name, std::size_t longest) {
  if (name.size() <= longest) return name;
  // The last blank that a word ends before, within the field and in its later half.
  for (std::size_t at = longest; at > longest / 2; --at)
    if (name[at] == ' ' && name[at - 1] != ' ') return Trimmed(name.substr(0, at));
  // Reached when no word ends in the later half: "Synthesizer Pad" cut to 10 has its only blank at
  // 11, beyond the field, so the cut falls within the word.
  return Trimmed(std::string(FitText(name, longest)));
}

// Trims first, because both the credit test and the length would be misled by blanks at the ends.
std::string TrackStaffName(const std::string& trackName, std::size_t longest) {
  const std::string name = Trimmed(trackName);
  // Tested on the whole name before it is shortened, as a mark such as "@" may lie beyond the cut.
  if (IsCredit(name)) return {};
  return FittedName(name, longest);
}

// The two names may come in either order, high or low first.
std::string HighLowPairName(const std::string& first, const std::string& second) {
  bool firstHigh = false;
  bool secondHigh = false;
  const std::string a = WithoutHighLow(first, firstHigh);
  const std::string b = WithoutHighLow(second, secondHigh);
  // An unmarked second name needs no test of its own: its b is empty and so differs from a, which
  // isn't. Equal flags reject two high or two low halves. Case is ignored, so "Bongo (hi)" and
  // "bongo lo" match and give the first one's spelling, "Bongo".
  if (a.empty() || firstHigh == secondHigh || Lowered(a) != Lowered(b)) return {};
  return a;
}

// The channel decides first: on the percussion channel the program is ignored.
std::string InstrumentStaffName(int channel, int program) {
  if (channel == kPercussionChannel) return "Drums";
  // A negative program becomes 0 here, or the mask in GeneralMidiName would turn -1 into 127,
  // "Gunshot".
  return GeneralMidiName(program < 0 ? 0 : program);
}

}  // namespace ql
