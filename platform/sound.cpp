// The sound player over ALSA, loaded with dlopen so the program needs no sound library to
// start. See sound.h.
#include "platform/sound.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"

namespace plat {

SoundSink::~SoundSink() = default;
bool SoundSink::play_looped(const WavFormat& wav) { return play(wav, true); }

namespace {

// The bytes are put together one at a time, so p needs no alignment and the host's byte order does
// not matter.
uint32_t le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// ---- The system's sound library ----------------------------------------------------------

// The few entry points used, with the library's own values for the constants.
constexpr int kStreamPlayback = 0;
constexpr int kAccessRwInterleaved = 3;
constexpr int kFormatS16Le = 2;

// Entry points of the loaded library. lib is set last, once the seven pointers are all found, so
// they may be called only after load_alsa has answered true.
struct Alsa {
  bool tried = false;
  void* lib = nullptr;
  int (*open)(void** pcm, const char* name, int stream, int mode) = nullptr;
  int (*set_params)(void* pcm, int format, int access, unsigned channels, unsigned rate,
                    int soft_resample, unsigned latency_us) = nullptr;
  long (*writei)(void* pcm, const void* buffer, unsigned long frames) = nullptr;
  int (*drain)(void* pcm) = nullptr;
  int (*drop)(void* pcm) = nullptr;
  int (*close)(void* pcm) = nullptr;
  int (*recover)(void* pcm, int err, int silent) = nullptr;
};

Alsa g_alsa;

// The library reports through a handler of its own; silence it so nothing reaches the
// console (a machine without a sound card would otherwise print on every play).
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

bool load_alsa() {
  // The first outcome is final: after a failure later calls answer false without looking for the
  // library again.
  if (g_alsa.tried) return g_alsa.lib != nullptr;
  g_alsa.tried = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  auto sym = [lib](const char* name) { return dlsym(lib, name); };
  g_alsa.open = reinterpret_cast<decltype(g_alsa.open)>(sym("snd_pcm_open"));
  g_alsa.set_params = reinterpret_cast<decltype(g_alsa.set_params)>(sym("snd_pcm_set_params"));
  g_alsa.writei = reinterpret_cast<decltype(g_alsa.writei)>(sym("snd_pcm_writei"));
  g_alsa.drain = reinterpret_cast<decltype(g_alsa.drain)>(sym("snd_pcm_drain"));
  g_alsa.drop = reinterpret_cast<decltype(g_alsa.drop)>(sym("snd_pcm_drop"));
  g_alsa.close = reinterpret_cast<decltype(g_alsa.close)>(sym("snd_pcm_close"));
  g_alsa.recover = reinterpret_cast<decltype(g_alsa.recover)>(sym("snd_pcm_recover"));
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler =
      reinterpret_cast<int (*)(Handler)>(sym("snd_lib_error_set_handler"));
  // The error handler's setter is not required here; without it the library's messages are just
  // not silenced.
  if (!g_alsa.open || !g_alsa.set_params || !g_alsa.writei || !g_alsa.drain ||
      !g_alsa.drop || !g_alsa.close || !g_alsa.recover) {
    dlclose(lib);
    return false;
  }
  if (set_handler) set_handler(quiet_alsa_errors);
  g_alsa.lib = lib;
  return true;
}

// Every format is played as 16-bit samples.
std::vector<int16_t> to_s16(const WavFormat& w) {
  size_t bytes_per = (size_t)w.bits / 8;
  // A sample size of zero gives no samples instead of a division by zero, and a partial sample at
  // the end is dropped.
  size_t count = bytes_per ? w.bytes / bytes_per : 0;
  std::vector<int16_t> out(count);
  const uint8_t* p = w.data;
  for (size_t i = 0; i < count; i++, p += bytes_per) {
    switch (w.bits) {
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      case 8: out[i] = (int16_t)(((int)p[0] - 128) * 256); break;
      case 16: out[i] = (int16_t)le16(p); break;
      // Keeps the upper two of the three bytes: 0x123456, stored as 56 34 12, gives 0x1234.
      case 24: out[i] = (int16_t)(p[1] | p[2] << 8); break;
      default:
        if (w.floating) {
          float f;
          uint32_t u = le32(p);
          memcpy(&f, &u, sizeof f);
          // The test is negated because NaN fails every comparison: it enters here, fails f > 0 as
          // well and becomes -1, so lrintf gets a value from -1 to 1.
          if (!(f >= -1.0f)) f = f > 0 ? 1.0f : -1.0f;  // NaN too
          if (f > 1.0f) f = 1.0f;
          out[i] = (int16_t)lrintf(f * 32767.0f);
        } else {
          out[i] = (int16_t)(le32(p) >> 16);
        }
    }
  }
  return out;
}

// Plays on the system's device: synchronous plays on the caller's thread, asynchronous ones
// on the worker.
class AlsaPlayer {
 public:
  // stop_ cuts short the write in progress and quit_ ends the worker's loop. A job posted but not
  // yet taken is still picked up, so its device gets closed before the join returns.
  ~AlsaPlayer() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      quit_ = true;
      stop_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  bool play(std::vector<int16_t> samples, int channels, int rate, bool async,
            bool loop = false) {
    // Waits until the worker has closed its device, so the device can be opened again and the job
    // fields are free to fill.
    stop();
    if (!load_alsa()) return false;
    void* pcm = nullptr;
    if (g_alsa.open(&pcm, "default", kStreamPlayback, 0) < 0 || !pcm) return false;
    if (g_alsa.set_params(pcm, kFormatS16Le, kAccessRwInterleaved, (unsigned)channels,
                          (unsigned)rate, 1, 100000) < 0) {
      g_alsa.close(pcm);
      return false;
    }
    if (!async) {
      // A synchronous play gets a flag nobody else can set and leaves playing_ alone, so stop()
      // does not cut it short.
      std::atomic<bool> never{false};
      write_all(pcm, samples, channels, never);
      g_alsa.drain(pcm);
      g_alsa.close(pcm);
      return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The worker starts with the first asynchronous play and is then kept. It needs mutex_, held
    // here, so it cannot see a half-filled job.
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    job_pcm_ = pcm;
    job_samples_ = std::move(samples);
    job_channels_ = channels;
    job_loop_ = loop;
    stop_ = false;
    // Set here and not by the worker, so that a stop() right after this call waits even if the job
    // has not been taken yet.
    playing_ = true;
    cv_.notify_all();
    return true;
  }

  void stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!playing_) return;
    stop_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !playing_; });
  }

 private:
  // Writes at most 1024 frames at a time so that stop is looked at in between, about every 23 ms
  // at 44100 Hz. The device may take fewer frames than offered, so done advances by its answer.
  // channels must be at least 1.
  static void write_all(void* pcm, const std::vector<int16_t>& s, int channels,
                        const std::atomic<bool>& stop) {
    size_t frames = s.size() / (size_t)channels;
    size_t done = 0;
    while (done < frames && !stop) {
      size_t chunk = frames - done < 1024 ? frames - done : 1024;
      long n = g_alsa.writei(pcm, s.data() + done * channels, chunk);
      if (n < 0) {
        // recover readies the device after an underrun or a suspend, and the same chunk is tried
        // again; if it fails, the rest of the sound is given up.
        if (g_alsa.recover(pcm, (int)n, 1) < 0) return;
        continue;
      }
      done += (size_t)n;
    }
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return quit_ || job_pcm_ != nullptr; });
      if (!job_pcm_) return;
      void* pcm = job_pcm_;
      job_pcm_ = nullptr;
      // Moved to locals so that playing needs no lock; stop_ is atomic because it is read without
      // one.
      std::vector<int16_t> samples = std::move(job_samples_);
      int channels = job_channels_;
      bool loop = job_loop_;
      lock.unlock();
      // An empty sound ends the loop, which would otherwise spin without writing anything.
      do write_all(pcm, samples, channels, stop_);
      while (loop && !stop_ && !samples.empty());
      // drop throws away what the device still holds, so a stop is heard at once; drain lets it
      // play out.
      if (stop_) g_alsa.drop(pcm);
      else g_alsa.drain(pcm);
      g_alsa.close(pcm);
      lock.lock();
      // Cleared after the close, since stop() takes this as the sign that the device is free.
      playing_ = false;
      cv_.notify_all();
      if (quit_) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread worker_;
  bool quit_ = false;
  bool playing_ = false;
  std::atomic<bool> stop_{false};
  void* job_pcm_ = nullptr;
  std::vector<int16_t> job_samples_;
  int job_channels_ = 1;
  bool job_loop_ = false;
};

AlsaPlayer g_player;
SoundSink* g_sink = nullptr;

}  // namespace

// Walks the chunks after the 12-byte header, skipping unknown ones, until the data chunk. The
// format chunk must come first. *out is written only on success.
bool parse_wav(const void* image, size_t n, WavFormat* out) {
  const uint8_t* p = static_cast<const uint8_t*>(image);
  if (!p || !out || n < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0)
    return false;
  WavFormat w;
  bool have_format = false;
  size_t pos = 12;
  while (pos + 8 <= n) {
    const uint8_t* chunk = p + pos;
    size_t size = le32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = n - body;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return false;
      const uint8_t* f = p + body;
      unsigned tag = le16(f);
      w.channels = le16(f + 2);
      w.rate = (int)le32(f + 4);
      w.bits = le16(f + 14);
      if (tag == 0xFFFE) {  // the extensible form names its format in a sub-format
        if (size < 40 || avail < 40) return false;
        tag = le16(f + 24);
      }
      if (tag == 1) w.floating = false;
      else if (tag == 3) w.floating = true;
      else return false;
      have_format = true;
    } else if (memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return false;
      w.data = p + body;
      // A size beyond the end of the image is cut to the bytes present; for a skipped chunk the
      // same excess makes the image invalid.
      w.bytes = size < avail ? size : avail;
      break;
    }
    if (size > n - body) return false;
    // Chunks are padded to an even length: a body of 5 bytes takes 6.
    pos = body + size + (size & 1);
  }
  if (!have_format || !w.data) return false;
  if (w.channels < 1 || w.rate < 1) return false;
  if (w.floating ? w.bits != 32 : (w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32))
    return false;
  size_t frame = (size_t)w.channels * (size_t)w.bits / 8;
  // Cuts to whole frames: 16-bit stereo has 4-byte frames, so 10 bytes become 8. The checks above
  // keep frame from being zero.
  w.bytes -= w.bytes % frame;
  *out = w;
  return true;
}

bool sound_available() { return g_sink != nullptr || load_alsa(); }

bool sound_play(const void* image, size_t n, bool async) {
  WavFormat w;
  if (!parse_wav(image, n, &w)) return false;
  // A sink gets data that still points into the caller's image, so it may use it only during the
  // call.
  if (g_sink) return g_sink->play(w, async);
  // to_s16 makes the copy that lets the image go away while the worker plays.
  return g_player.play(to_s16(w), w.channels, w.rate, async);
}

namespace {

bool read_image(const char* path, std::vector<uint8_t>& image) {
  FILE* f = open_file(path, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + got);
  fclose(f);
  return true;
}

}  // namespace

bool sound_play_file(const char* path, bool async) {
  std::vector<uint8_t> image;
  return read_image(path, image) && sound_play(image.data(), image.size(), async);
}

bool sound_play_looped(const void* image, size_t n) {
  WavFormat w;
  if (!parse_wav(image, n, &w)) return false;
  if (g_sink) return g_sink->play_looped(w);
  return g_player.play(to_s16(w), w.channels, w.rate, true, true);
}

bool sound_play_file_looped(const char* path) {
  std::vector<uint8_t> image;
  return read_image(path, image) && sound_play_looped(image.data(), image.size());
}

void sound_stop() {
  if (g_sink) g_sink->stop();
  else g_player.stop();
}

bool sound_tone(unsigned frequency, unsigned ms) {
  if (g_sink) return g_sink->tone(frequency, ms);
  const int rate = 44100;
  if (frequency > 0 && load_alsa()) {
    // 250 ms give 11025 samples.
    size_t count = (size_t)rate * ms / 1000;
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; i++)
      s[i] = (int16_t)lrint(12000.0 * sin(2.0 * M_PI * frequency * (double)i / rate));
    // Plays synchronously. When that fails, or for frequency 0, the sleep below still takes up the
    // tone's time.
    if (g_player.play(std::move(s), 1, rate, false)) return true;
  }
  sleep_ms(ms);
  return false;
}

SoundSink* set_sound_sink(SoundSink* sink) {
  // Comes before the switch, because with a sink installed sound_stop no longer reaches the
  // system's player.
  g_player.stop();
  SoundSink* old = g_sink;
  g_sink = sink;
  return old;
}

}  // namespace plat
