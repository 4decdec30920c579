#include "import/readable/grand_staff.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "import/readable/hand_split.h"
#include "import/readable/percussion_staff.h"

namespace ql {

namespace {

constexpr int kMiddleC = 60;

// Words that say which hand a track plays, in the languages piano files are often named in.
constexpr const char* kUpperWords[] = {"right",  "rh",     "upper",  "treble", "rechts",
                                       "rechte", "droite", "destra", "derecha"};
constexpr const char* kLowerWords[] = {"left",  "lh",     "lower",    "bass",     "links",
                                       "linke", "gauche", "sinistra", "izquierda"};
constexpr const char* kHandWords[] = {"hand", "hands", "main", "mano", "hd"};

bool Separator(char c) {
  return c == ' ' || c == '\t' || c == '-' || c == '_' || c == '(' || c == ')' || c == '[' ||
         c == ']' || c == '/' || c == ',' || c == ':' || c == ';';
}

std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : name) {
    if (Separator(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A word as it is compared: lower case, without dots ("R.H." reads as "rh").
std::string Folded(const std::string& word) {
  std::string folded;
  for (const char c : word)
    if (c != '.') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

template <std::size_t N>
bool OneOf(const std::string& folded, const char* const (&list)[N]) {
  return std::find(std::begin(list), std::end(list), folded) != std::end(list);
}

// +1 when a name says the right hand, -1 the left, 0 neither or both.
int HandOfName(const std::string& name) {
  bool upper = false;
  bool lower = false;
  for (const std::string& word : Words(name)) {
    const std::string folded = Folded(word);
    upper = upper || OneOf(folded, kUpperWords);
    lower = lower || OneOf(folded, kLowerWords);
  }
  return upper == lower ? 0 : upper ? 1 : -1;
}

std::string WithoutHandWords(const std::string& name) {
  std::string kept;
  for (const std::string& word : Words(name)) {
    const std::string folded = Folded(word);
    if (OneOf(folded, kUpperWords) || OneOf(folded, kLowerWords) || OneOf(folded, kHandWords))
      continue;
    if (!kept.empty()) kept += ' ';
    kept += word;
  }
  return kept;
}

// The key below which the given share of a part's notes lie.
int KeyAtShare(const TFilePart& part, double share) {
  std::vector<int> keys;
  keys.reserve(part.Notes.size());
  for (const TFileNote& note : part.Notes) keys.push_back(note.Key);
  const auto at = static_cast<std::size_t>(share * static_cast<double>(keys.size() - 1));
  std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(at), keys.end());
  return keys[at];
}

bool PlayTogether(const TFilePart& a, const TFilePart& b) {
  auto end = [](const TFilePart& part) {
    int last = 0;
    for (const TFileNote& note : part.Notes) last = std::max(last, note.End);
    return last;
  };
  return a.Notes.front().Start < end(b) && b.Notes.front().Start < end(a);
}

// Whether the upper part lies above middle C and the lower below it, mostly apart.
bool OnEitherSideOfMiddleC(const TFilePart& upper, const TFilePart& lower) {
  return KeyAtShare(upper, 0.5) >= kMiddleC && KeyAtShare(lower, 0.5) < kMiddleC &&
         KeyAtShare(upper, 0.25) > KeyAtShare(lower, 0.75);
}

}  // namespace

THandPair HandPair(const TFilePart& first, const std::string& firstName, const TFilePart& second,
                   const std::string& secondName) {
  const auto program = [](const TFilePart& part) { return std::max(part.Program, 0); };
  if (first.Channel == kPercussionChannel || second.Channel == kPercussionChannel ||
      first.Notes.empty() || second.Notes.empty() || program(first) != program(second) ||
      !HasTwoHands(program(first)) || !PlayTogether(first, second))
    return THandPair::None;
  const int firstHand = HandOfName(firstName);
  const int secondHand = HandOfName(secondName);
  if (firstHand != 0 && firstHand == -secondHand)
    return firstHand > 0 ? THandPair::InOrder : THandPair::Reversed;
  // Without hand words, only parts under one name are one player's (two voices of a fugue
  // on their own tracks stay apart).
  if ((firstHand != 0 && firstHand == secondHand) ||
      WithoutHandWords(firstName) != WithoutHandWords(secondName))
    return THandPair::None;
  if (OnEitherSideOfMiddleC(first, second)) return THandPair::InOrder;
  if (OnEitherSideOfMiddleC(second, first)) return THandPair::Reversed;
  return THandPair::None;
}

std::string PairName(const std::string& upperName, const std::string& lowerName) {
  const std::string upper = WithoutHandWords(upperName);
  return upper.empty() ? WithoutHandWords(lowerName) : upper;
}

}  // namespace ql
