// The sound player: WAV images and tones through the system's sound library (ALSA, loaded
// at run time), one sound at a time per process. Playing a new sound stops the one playing.
// Without the library or without a sound device a play fails quietly (false, nothing heard,
// nothing printed).
//
// Asynchronous playing happens on one worker thread inside the player; callers never see
// it. Tests put a SoundSink in place of the system's player to see what would be played.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// The sound of a RIFF/WAVE image.
struct WavFormat {
  int channels = 0;
  int rate = 0;          // frames per second
  int bits = 0;          // 8 (unsigned), 16, 24, 32 (signed) or 32 (float)
  bool floating = false;
  const uint8_t* data = nullptr;  // the sample frames, borrowed from the image
  size_t bytes = 0;               // whole frames only
};

// Reads a WAV image: PCM of 8, 16, 24 or 32 bits or 32-bit floats, in the plain or the
// extensible form, any rate and channel count. A data chunk cut short plays what is there.
// False for anything else.
bool parse_wav(const void* image, size_t n, WavFormat* out);

// True when sounds can be handed to a player (the system's sound library loads, or a sink
// is installed); a device may still be missing.
bool sound_available();
// Plays a WAV image (copied first). async: returns at once while the sound plays on; else
// returns when it has ended. False when it cannot be played.
bool sound_play(const void* image, size_t n, bool async);
// The same for a file (read whole first).
bool sound_play_file(const char* path, bool async);
// Plays a WAV image (copied first) over and over, asynchronously, until sound_stop or the
// next sound.
bool sound_play_looped(const void* image, size_t n);
bool sound_play_file_looped(const char* path);
// Stops the sound playing, if any.
void sound_stop();
// A sine tone of frequency Hz for ms milliseconds, returning when it has ended. Without a
// player it waits the same time on the installed clock and answers false.
bool sound_tone(unsigned frequency, unsigned ms);

// What the player hands sounds to.
class SoundSink {
 public:
  virtual ~SoundSink();
  virtual bool play(const WavFormat& wav, bool async) = 0;
  // A looped sound; the default hands it to play as one asynchronous sound.
  virtual bool play_looped(const WavFormat& wav);
  virtual void stop() = 0;
  virtual bool tone(unsigned frequency, unsigned ms) = 0;
};
// Installs a sink for the whole process (nullptr puts the system's player back) and answers
// the one installed before. The sink is not owned.
SoundSink* set_sound_sink(SoundSink* sink);

}  // namespace plat
