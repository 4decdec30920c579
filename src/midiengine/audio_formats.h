#pragma once

// The sound files the offline renderer writes, told apart by the output's extension.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace ql::midiengine {

enum class TAudioFormat { Wav, Flac, Ogg };

inline constexpr const char* kAudioExtensions = ".wav, .flac or .ogg";

// The format an output name asks for, by its extension in any case; none when it names
// no format the renderer writes.
inline std::optional<TAudioFormat> AudioFormatOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "wav") return TAudioFormat::Wav;
  if (extension == "flac") return TAudioFormat::Flac;
  if (extension == "ogg" || extension == "oga") return TAudioFormat::Ogg;
  return {};
}

}  // namespace ql::midiengine
