#pragma once

// Records of the signature, bar line, ending and expression items, type code included,
// laid out as a given format revision has them. Each record is built from the item's
// fields; the writer packs them into the words of the older revisions, and drops the
// fields a revision does not carry.

#include <string>

#include "song_writer.h"

namespace ql::test {

// The item flags byte begins every record from revision 10: bits 0-1 the visibility,
// bits 3-4 the colour; the other bits may be set to see them ignored.
struct TClefFields {
  int ItemFlags = 0;
  int ClefType = 0;
  int OctaveWord = 0;  // revision 4 on; its low byte is the octave shift
};

struct TKeyFields {
  int ItemFlags = 0;
  int Flats = 0;
  int Sharps = 0;
  int ClefInForce = 0;
  int PreviousFlats = 0;  // revision 3 on, like the previous sharps
  int PreviousSharps = 0;
};

struct TTimeSignatureFields {
  int ItemFlags = 0;
  int Beats = 4;
  int BeatValue = 2;
  int StyleWord = 0;  // revision 3 on; its low 4 bits are the style
};

struct TSpecialEndingFields {
  int ItemFlags = 0;
  int Endings = 1;
};

// What every expression record starts with. From revision 11 the position and the
// three flags have bytes of their own; before, only the records that pack them into a
// word carry the position and PreserveWidth, and Justification and Placement are lost.
struct TExpressionFields {
  int ItemFlags = 0;
  int Position = -8;
  bool PreserveWidth = true;
  int Justification = 0;
  int Placement = 0;
  int FlagNoise = 0;  // bits 5-7 of the flags byte, which carry nothing
};

struct TPatchFields {
  TExpressionFields Head = {};
  int BankSelect = 0;
  int Bank = 0;
  int Program = 1;
};

struct TPerformanceStyleFields {
  TExpressionFields Head = {};
  int StyleIndex = 0;
};

struct TTempoFields {
  TExpressionFields Head = {};
  int Tempo = 120;
  int TempoBase = 2;      // revision 3 on
  std::string Text = {};  // revision 11 on
  // Revisions 4 to 10 give the word and what is shown in a flags word; its bit 6 is
  // Head.PreserveWidth.
  int WordIndex = 0;
  bool ShowTempo = true;
  bool ShowWord = false;
};

struct TTempoVarianceFields {
  TExpressionFields Head = {};
  int Kind = 0;
  int PauseLength = 0;
};

struct TDynamicLevelFields {
  TExpressionFields Head = {};
  int Level = 4;
  bool VelocitySet = false;  // revision 4 on, like the velocity and the volume
  bool VolumeSet = false;
  bool OldHidden = false;  // bit 7 of the level byte, which hides the item before revision 10
  int Velocity = 0;
  int Volume = 0;
};

struct TDynamicVarianceFields {
  TExpressionFields Head = {};
  int Kind = 0;
};

struct TGenericControlFields {
  TExpressionFields Head = {};
  int ControllerKind = 1;
  int SweepMode = 0;
  int TimeUnit = 2;
  int SweepStep = 0;
  int PointEnabled[4] = {1, 0, 0, 0};
  int PointOffset[4] = {};
  int PointValue[4] = {100, 100, 100, 100};
};

struct TSustainPedalFields {
  TExpressionFields Head = {};
  int PedalDown = 1;
};

struct TFlowDirectionFields {
  TExpressionFields Head = {};
  int FlowType = 0;
};

struct TTextExpressionFields {
  TExpressionFields Head = {};
  int FontIndex = 0;
  std::string Text = "dolce";
};

Bytes ClefRecord(int revision, const TClefFields& fields);
Bytes KeyRecord(int revision, const TKeyFields& fields);
Bytes TimeSignatureRecord(int revision, const TTimeSignatureFields& fields);
Bytes SpecialEndingRecord(int revision, const TSpecialEndingFields& fields);
Bytes PatchRecord(int revision, const TPatchFields& fields);
Bytes PerformanceStyleRecord(int revision, const TPerformanceStyleFields& fields);
Bytes TempoRecord(int revision, const TTempoFields& fields);
Bytes TempoVarianceRecord(int revision, const TTempoVarianceFields& fields);
Bytes DynamicLevelRecord(int revision, const TDynamicLevelFields& fields);
Bytes DynamicVarianceRecord(int revision, const TDynamicVarianceFields& fields);
Bytes GenericControlRecord(int revision, const TGenericControlFields& fields);
Bytes SustainPedalRecord(int revision, const TSustainPedalFields& fields);
Bytes FlowDirectionRecord(int revision, const TFlowDirectionFields& fields);
Bytes TextExpressionRecord(int revision, const TTextExpressionFields& fields);

}  // namespace ql::test
