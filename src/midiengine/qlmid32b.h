#pragma once

// The engine library's C interface: the records it shares with the MIDI manager and the 25
// entry points the manager resolves by name. Everything here has a fixed layout, because the
// manager and the library are built apart and meet only through these bytes.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "midirecords/midi_block.h"

#define QLMID_EXPORT extern "C" __attribute__((visibility("default")))

// Results of the entry points that answer a status (zero = success).
enum : uint16_t {
  kQLMidiOk = 0,
  kQLMidiError = 1,
  kQLMidiBadDeviceId = 2,
  kQLMidiInvalidHandle = 5,
  kQLMidiNotAvailable = 8,
  kQLMidiInvalidParam = 11,
  kQLMidiNotReady = 67,
};

// What the notifications are posted under, and their codes.
constexpr char kQLMidiSeqMessage[] = "QLCMidiSeq";
// Failed: a device stopped taking sound mid-song; QLmidiPlayFailure says why.
enum : uint32_t { kQLMidiSeqNextBlock = 1, kQLMidiSeqEnded = 2, kQLMidiSeqFailed = 3 };

// The program's instance of the engine: the manager zeroes it and sets Size; the library keeps
// its mark in the rest.
struct TQLMidiInst {
  uint32_t Size = 36;
  uint32_t Magic = 0;  // set by AllocInst, cleared by DeallocInst
  uint32_t Serial = 0;
  uint32_t Reserved[6] = {};
};
static_assert(sizeof(TQLMidiInst) == 36);
static_assert(offsetof(TQLMidiInst, Size) == 0);
static_assert(std::is_standard_layout_v<TQLMidiInst>);

constexpr int kQLMidiPortSlots = 16;

// What Play is given: the timer figures and the output handle of each port slot (zero = not
// open). Packed: the handles start at byte 6.
#pragma pack(push, 1)
struct TQLPlayParams {
  uint16_t TimerPeriod = 0;
  uint16_t TimerResolution = 0;
  uint16_t Zero = 0;
  uint32_t OutHandles[kQLMidiPortSlots] = {};
};
#pragma pack(pop)
static_assert(sizeof(TQLPlayParams) == 70);
static_assert(offsetof(TQLPlayParams, TimerPeriod) == 0);
static_assert(offsetof(TQLPlayParams, TimerResolution) == 2);
static_assert(offsetof(TQLPlayParams, OutHandles) == 6);

// Where the engine posts "QLCMidiSeq": in place of a window. Post is called from the engine's
// own thread, so it must only queue the notice for the receiver's thread.
struct TQLNotifySink {
  void* Context;
  void (*Post)(void* context, const char* message, uint32_t code);
};
static_assert(std::is_standard_layout_v<TQLNotifySink>);

// Patch-caching requests.
enum : uint16_t { kQLCacheBestFit = 2, kQLCacheQuery = 3, kQLCacheUncache = 4 };

QLMID_EXPORT uint16_t AllocInst(TQLMidiInst* inst);
QLMID_EXPORT uint16_t DeallocInst(TQLMidiInst* inst);
QLMID_EXPORT uint16_t QLmidiOutOpen(uint32_t* handle, int16_t deviceId);
QLMID_EXPORT uint16_t QLmidiOutClose(uint32_t handle);
QLMID_EXPORT uint16_t QLmidiOutShortMsg(uint32_t handle, uint32_t message);
QLMID_EXPORT uint16_t QLmidiOutReset(uint32_t handle);
QLMID_EXPORT uint16_t QLmidiOutCachePatches(uint32_t handle, uint16_t bank, uint16_t* patchMasks,
                                            uint16_t request);
QLMID_EXPORT uint16_t QLmidiOutCacheDrumPatches(uint32_t handle, uint16_t patch, uint16_t* keyMasks,
                                                uint16_t request);
QLMID_EXPORT uint16_t QLmidiOutGetID(uint32_t handle, uint16_t* deviceId);
QLMID_EXPORT uint16_t QLmidiInOpen(TQLMidiInst* inst, uint32_t* handle, int16_t deviceId);
QLMID_EXPORT uint16_t QLmidiInClose(uint32_t handle);
QLMID_EXPORT uint16_t QLmidiInStart(uint32_t handle);
QLMID_EXPORT uint16_t QLmidiInStop(uint32_t handle);
QLMID_EXPORT uint16_t QLmidiInReset(uint32_t handle);
QLMID_EXPORT uint16_t QLmidiInGetID(uint32_t handle, uint16_t* deviceId);
QLMID_EXPORT uint16_t IsPlaying(TQLMidiInst* inst);
QLMID_EXPORT uint32_t GetSPP(TQLMidiInst* inst);
QLMID_EXPORT uint16_t Play(TQLMidiInst* inst, const TQLNotifySink* sink,
                           const TQLPlayParams* params, const ql::TSingleMidiBuf* block);
QLMID_EXPORT uint16_t Load(TQLMidiInst* inst, const ql::TSingleMidiBuf* block);
QLMID_EXPORT uint16_t Stop(TQLMidiInst* inst);
QLMID_EXPORT uint16_t IsRecording(TQLMidiInst* inst);
QLMID_EXPORT uint16_t SetRecording(TQLMidiInst* inst, uint16_t on);
QLMID_EXPORT uint16_t GetRecorded(TQLMidiInst* inst, ql::TSingleMidiBuf* block);
QLMID_EXPORT uint16_t SetEcho(TQLMidiInst* inst, uint32_t outHandle, uint16_t channel);
QLMID_EXPORT uint16_t SetEchoWindow(TQLMidiInst* inst, const TQLNotifySink* sink);

// Beyond the 25: the device list, so that the program names devices as the engine does.
// Answers the number of output devices (the mapper not counted).
QLMID_EXPORT uint16_t QLmidiOutGetNumDevs();
// Copies the name of device id (-1 = the mapper) into name, truncated to size - 1 bytes.
QLMID_EXPORT uint16_t QLmidiOutGetDevName(int16_t deviceId, char* name, uint32_t size);
// Why the last open of a device failed, or why the last Play could not take the play lock, in
// words for a person; empty when it did not.
QLMID_EXPORT const char* QLmidiLastError();
// Why device id (-1 = the mapper) would not open, as far as is known without opening it, into
// text (truncated to size - 1 bytes; empty when nothing is known against it).
QLMID_EXPORT uint16_t QLmidiOutGetDevProblem(int16_t deviceId, char* text, uint32_t size);
// The SoundFont the built-in synth loads from its next open on, unless QLMID_SOUNDFONT names
// one; null or empty goes back to the usual places.
QLMID_EXPORT uint16_t QLmidiSetSoundFont(const char* path);
// Why the last performance stopped before its end (a sound server that went away), in words
// for a person; empty when it did not.
QLMID_EXPORT const char* QLmidiPlayFailure();
// The audio driver the built-in synth opens from its next open on, unless QLMID_AUDIO_DRIVER
// names one: "pipewire", "pulseaudio", "jack" or "alsa"; null or empty: the first that works.
QLMID_EXPORT uint16_t QLmidiSetAudioDriver(const char* driver);
// What the built-in synth plays through now ("pulseaudio, 256 frames x 2 = 11.6 ms"), or
// "none: " and why, into text (truncated to size - 1 bytes).
QLMID_EXPORT uint16_t QLmidiAudioOutput(char* text, uint32_t size);
// Why no ALSA sequencer port is listed ("no ALSA sequencer: ..."), into text (truncated to
// size - 1 bytes); empty when the sequencer opens.
QLMID_EXPORT uint16_t QLmidiSequencerProblem(char* text, uint32_t size);
