// A test ASIO driver: an in-process COM server (class factory, DllGetClassObject,
// DllCanUnloadNow) that a test registers in its prefix under
// HKLM\SOFTWARE\ASIO\<name> and HKCR\CLSID\{...}\InprocServer32.
//
// It reads its settings when a host calls init, from the file named by the
// environment variable OSTREVAN_TEST_ASIO, one key=value a line:
//   inputs, outputs        channel counts (odd counts too)
//   type                   sample type of every channel (16, 17, 18, or 19 float)
//   min, max, preferred, granularity   buffer sizes in frames
//   rates                  accepted rates, comma separated; the first is current
//   outputReady            1: outputReady answers 0 (supported)
//   fail                   calls that fail: init, getChannels, getBufferSize,
//                          getSampleRate, setSampleRate, createBuffers,
//                          getChannelInfo, getLatencies, start
//   clock                  "timer" (a thread switches on a fixed schedule) or
//                          "step" (the host's test calls TestAsioStep)
//   period                 ms between switches of the timer thread; without
//                          it, the buffer's length at the current rate
//   loopback               inputs get the played output of the same channel
//                          this many frames later (-1: inputs stay silent)
//   capture                file that receives every played output half: for each
//                          frame, each used output channel's sample in the type's bytes
//   log                    file that receives one line per driver call of note
// With the timer clock, a file named like the settings file plus ".reset"
// makes the driver send the reset request (and is deleted).
#include <windows.h>
#include <objbase.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "engine/asio_interface.h"

namespace {

// {5A1C0F7E-3B2D-4E8A-9C61-0D7E2B4F8A13}
const CLSID kTestAsioClsid = {0x5a1c0f7e, 0x3b2d, 0x4e8a, {0x9c, 0x61, 0x0d, 0x7e, 0x2b, 0x4f, 0x8a, 0x13}};

// DllCanUnloadNow reads both: the DLL may go only when no driver object lives and no
// LockServer(TRUE) is left unbalanced.
std::atomic<long> Objects{0}, Locks{0};

// Each default holds when its key is absent from the file, so a file that names only the rates
// still describes a working stereo driver with stepped switches.
struct Settings {
  int inputs = 2, outputs = 2, type = kAsioInt16Lsb;
  int minSize = 32, maxSize = 4096, preferred = 512, granularity = -1;
  std::vector<double> rates{44100.0};
  bool outputReady = true, timer = false;
  int period = 0, loopback = -1;
  std::string fail, capture, log, path;
};

// Gives the defaults when the variable is unset or too long or the file cannot be opened. In the
// last case path is still set, so the timer clock goes on looking for the reset file next to it.
Settings ReadSettings() {
  Settings s;
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("OSTREVAN_TEST_ASIO", path, MAX_PATH);
  // A return of MAX_PATH or more is the size that would have been needed; the path was then not
  // stored whole and must not be used.
  if (!n || n >= MAX_PATH) return s;
  s.path = path;
  FILE* f = std::fopen(path, "rb");
  if (!f) return s;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    // The file is opened in binary mode, so a line may end in \r\n; both are stripped, or string
    // values such as the capture path would carry the \r.
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string k = l.substr(0, eq), v = l.substr(eq + 1);
    // Converted for each key, also the textual ones, where the number goes unused. Text that is no
    // number gives 0.
    int i = std::atoi(v.c_str());
    if (k == "inputs") s.inputs = i;
    else if (k == "outputs") s.outputs = i;
    else if (k == "type") s.type = i;
    else if (k == "min") s.minSize = i;
    else if (k == "max") s.maxSize = i;
    else if (k == "preferred") s.preferred = i;
    else if (k == "granularity") s.granularity = i;
    else if (k == "outputReady") s.outputReady = i != 0;
    else if (k == "clock") s.timer = v == "timer";
    else if (k == "period") s.period = i;
    else if (k == "loopback") s.loopback = i;
    else if (k == "fail") s.fail = "," + v + ",";
    else if (k == "capture") s.capture = v;
    else if (k == "log") s.log = v;
    else if (k == "rates") {
      // The default 44100 must go first, or it would stay accepted beside the listed rates. For
      // "48000,96000" atof stops at the comma and gives 48000, then p moves behind the comma and
      // 96000 follows. An empty value leaves the list empty: init then starts at 44100, but
      // canSampleRate accepts nothing.
      s.rates.clear();
      for (const char* p = v.c_str(); *p;) {
        s.rates.push_back(std::atof(p));
        const char* c = std::strchr(p, ',');
        if (!c) break;
        p = c + 1;
      }
    }
  }
  std::fclose(f);
  return s;
}

// Size of one sample of one channel. createBuffers and Switch must both take it from here, since
// the buffer halves are laid out and addressed by it.
uint32_t SampleBytes(int type) {
  switch (type) {
    case kAsioInt16Lsb: return 2;
    case kAsioInt24Lsb: return 3;
    case kAsioInt32Lsb:
    case kAsioFloat32Lsb: return 4;
    default: return 8;
  }
}

class TestAsio;
TestAsio* Current = nullptr;   // the driver object a test steps

class TestAsio : public IAsio {
 public:
  TestAsio() { Objects++; }
  // The clock thread must be joined before the buffers go, because Switch walks them on that
  // thread. Clearing Current makes the TestAsio exports answer as without a driver instead of
  // reaching a dead object.
  virtual ~TestAsio() {
    StopClock();
    FreeBuffers();
    if (Current == this) Current = nullptr;
    Objects--;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // The driver's class id serves as its interface id too: ASIO has no IID of its own, and hosts
    // pass the CLSID in both places.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kTestAsioClsid)) {
      *out = static_cast<IAsio*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, since after delete the member can no longer be read. The log
    // line is written before the delete because Log needs the settings.
    long r = --refs_;
    if (r == 0) {
      Log("release");
      delete this;
    }
    return (ULONG)r;
  }

  AsioBool ASIO_METHOD init(void*) override {
    // The settings come first: Log takes its file name from them and Fails its list, so an earlier
    // log line would be lost. The latest driver to be initialised becomes the one that the exports
    // act on.
    s_ = ReadSettings();
    rate_ = s_.rates.empty() ? 44100.0 : s_.rates[0];
    Current = this;
    Log("init");
    return !Fails("init");
  }
  void ASIO_METHOD getDriverName(char* name) override { lstrcpynA(name, "Ostrevan Test Asio", 32); }
  int32_t ASIO_METHOD getDriverVersion() override { return 1; }
  void ASIO_METHOD getErrorMessage(char* text) override { lstrcpynA(text, "No error", 124); }
  AsioError ASIO_METHOD start() override {
    if (Fails("start")) return kAsioHwMalfunction;
    // callbacks_ is null until createBuffers succeeds and again after FreeBuffers, so this refuses
    // a start without buffers.
    if (!callbacks_) return kAsioInvalidMode;
    Log("start");
    // Opened for appending, so several starts in one test add to the same capture file. stop
    // closes it.
    if (!s_.capture.empty() && !capture_) capture_ = std::fopen(s_.capture.c_str(), "ab");
    index_ = 0;
    switches_ = 0;
    position_ = 0;
    // Set after the counters are reset and before the thread is made: Switch returns false while
    // started_ is false, and the first switch has to begin at half 0 and position 0.
    started_ = true;
    if (s_.timer) {
      quit_ = false;
      clock_ = std::thread([this] { ClockLoop(); });
    }
    return kAsioOk;
  }
  // Joins the clock before closing the capture file, which a switch on that thread could still be
  // writing. Harmless when the driver is not running: there is then no thread to join and no file
  // to close. With the timer clock it has to be called from another thread, as a thread cannot
  // join itself.
  AsioError ASIO_METHOD stop() override {
    Log("stop");
    StopClock();
    started_ = false;
    if (capture_) std::fclose(capture_);
    capture_ = nullptr;
    return kAsioOk;
  }
  AsioError ASIO_METHOD getChannels(int32_t* inputs, int32_t* outputs) override {
    if (Fails("getChannels")) return kAsioNotPresent;
    *inputs = s_.inputs;
    *outputs = s_.outputs;
    return kAsioOk;
  }
  AsioError ASIO_METHOD getLatencies(int32_t* input, int32_t* output) override {
    if (Fails("getLatencies")) return kAsioNotPresent;
    *input = *output = bufferSize_;
    return kAsioOk;
  }
  AsioError ASIO_METHOD getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize,
                                      int32_t* granularity) override {
    if (Fails("getBufferSize")) return kAsioNotPresent;
    *minSize = s_.minSize;
    *maxSize = s_.maxSize;
    *preferredSize = s_.preferred;
    *granularity = s_.granularity;
    return kAsioOk;
  }
  // Rates are compared exactly, so the host must ask for a number as it stands in the settings;
  // 44100.5 does not match 44100.
  AsioError ASIO_METHOD canSampleRate(AsioSampleRate rate) override {
    for (double r : s_.rates)
      if (r == rate) return kAsioOk;
    return kAsioNoClock;
  }
  AsioError ASIO_METHOD getSampleRate(AsioSampleRate* rate) override {
    if (Fails("getSampleRate")) return kAsioNotPresent;
    *rate = rate_;
    return kAsioOk;
  }
  AsioError ASIO_METHOD setSampleRate(AsioSampleRate rate) override {
    char line[64];
    // Logged before the checks, so a test also sees the requests that are refused.
    std::snprintf(line, sizeof line, "setSampleRate %.0f", rate);
    Log(line);
    if (Fails("setSampleRate") || canSampleRate(rate) != kAsioOk) return kAsioNoClock;
    rate_ = rate;
    return kAsioOk;
  }
  AsioError ASIO_METHOD getClockSources(AsioClockSource* clocks, int32_t* count) override {
    std::memset(clocks, 0, sizeof *clocks);
    lstrcpynA(clocks->name, "Internal", 32);
    clocks->isCurrentSource = 1;
    *count = 1;
    return kAsioOk;
  }
  AsioError ASIO_METHOD setClockSource(int32_t) override { return kAsioOk; }
  // Gives the frames of the switches completed since start. Switch raises the position after the
  // callback, so a host asking from inside its first bufferSwitch gets 0, and with 512 frames it
  // gets 512 in the second. Both values are 64 bits wide and are split into a high and a low half.
  AsioError ASIO_METHOD getSamplePosition(AsioSamples* position, AsioTimeStamp* stamp) override {
    position->hi = (uint32_t)(position_ >> 32);
    position->lo = (uint32_t)position_;
    // Milliseconds times 1,000,000 are the nanoseconds that an ASIO time stamp counts in; the
    // value moves in the steps of the system tick.
    uint64_t ms = GetTickCount64() * 1000000ull;
    stamp->hi = (uint32_t)(ms >> 32);
    stamp->lo = (uint32_t)ms;
    return kAsioOk;
  }
  AsioError ASIO_METHOD getChannelInfo(AsioChannelInfo* info) override {
    if (Fails("getChannelInfo")) return kAsioNotPresent;
    const int count = info->isInput ? s_.inputs : s_.outputs;
    if (info->channel < 0 || info->channel >= count) return kAsioInvalidParameter;
    // A channel is active when createBuffers made a buffer for it. Direction and number must both
    // match, since input 0 and output 0 are different channels.
    info->isActive = 0;
    for (const Buffer& b : buffers_)
      if (b.input == (info->isInput != 0) && b.channel == info->channel) info->isActive = 1;
    info->channelGroup = 0;
    info->type = s_.type;
    std::snprintf(info->name, 32, "Test %s %02d", info->isInput ? "In" : "Out", (int)info->channel + 1);
    return kAsioOk;
  }
  AsioError ASIO_METHOD createBuffers(AsioBufferInfo* infos, int32_t channels, int32_t bufferSize,
                                      AsioCallbacks* callbacks) override {
    char line[64];
    std::snprintf(line, sizeof line, "createBuffers %d %d", (int)channels, (int)bufferSize);
    Log(line);
    if (Fails("createBuffers")) return kAsioNoMemory;
    if (!callbacks || bufferSize < s_.minSize || bufferSize > s_.maxSize || channels <= 0) return kAsioInvalidMode;
    // Old buffers go only after the arguments have passed, but before the channels are checked: a
    // bad channel number therefore leaves the driver with no buffers and no callbacks.
    FreeBuffers();
    const uint32_t bytes = SampleBytes(s_.type) * (uint32_t)bufferSize;
    for (int32_t i = 0; i < channels; i++) {
      const int count = infos[i].isInput ? s_.inputs : s_.outputs;
      if (infos[i].channelNum < 0 || infos[i].channelNum >= count) {
        FreeBuffers();
        return kAsioInvalidParameter;
      }
      Buffer b;
      b.input = infos[i].isInput != 0;
      b.channel = infos[i].channelNum;
      // Both halves lie in one block, half 1 right behind half 0, zeroed so that unwritten output
      // is silent. With 512 frames of 16-bit samples bytes is 1024, the block 2048 and half 1
      // starts at byte 1024.
      b.data.assign(2 * bytes, 0);
      buffers_.push_back(std::move(b));
    }
    // The pointers are handed out in a second pass, so a call that fails on a later channel has
    // not changed the host's pointers. They stay valid until FreeBuffers clears the vectors.
    for (int32_t i = 0; i < channels; i++) {
      infos[i].buffers[0] = buffers_[i].data.data();
      infos[i].buffers[1] = buffers_[i].data.data() + bytes;
    }
    bufferSize_ = bufferSize;
    callbacks_ = callbacks;
    return kAsioOk;
  }
  AsioError ASIO_METHOD disposeBuffers() override {
    Log("disposeBuffers");
    // The clock must have stopped before the buffers are cleared, or a switch could run over freed
    // memory.
    stop();
    FreeBuffers();
    return kAsioOk;
  }
  AsioError ASIO_METHOD controlPanel() override {
    Log("controlPanel");
    return kAsioOk;
  }
  AsioError ASIO_METHOD future(int32_t, void*) override { return kAsioNotPresent; }
  AsioError ASIO_METHOD outputReady() override {
    if (!s_.outputReady) return kAsioNotPresent;
    // Counts over the driver's whole life; start does not reset it. A test that wants the calls of
    // one run takes the difference.
    outputReadyCalls_++;
    return kAsioOk;
  }

  // One buffer switch: the half the host filled last is played (captured and
  // looped back), then the host fills the other one.
  bool Switch() {
    // Held during the host's callback as well, so switches from the timer and from TestAsioStep
    // never overlap. The mutex is not recursive: the callback must not ask for another switch.
    std::lock_guard<std::mutex> hold(switchLock_);
    if (!started_ || !callbacks_) return false;
    const int played = 1 - index_;
    const uint32_t sample = SampleBytes(s_.type), frames = (uint32_t)bufferSize_;
    std::vector<const Buffer*> outs;
    for (const Buffer& b : buffers_)
      if (!b.input) outs.push_back(&b);
    if (capture_) {
      // Channels lie one after another in buffers_ but interleaved in the file. With two outputs
      // of 2 bytes, frame 1 of the second output goes to byte (1 * 2 + 1) * 2 = 6. The order is
      // that of the host's createBuffers list, not of the channel numbers.
      std::vector<uint8_t> block((size_t)frames * sample * outs.size());
      for (uint32_t f = 0; f < frames; f++)
        for (size_t c = 0; c < outs.size(); c++)
          std::memcpy(&block[(f * outs.size() + c) * sample], &outs[c]->data[(played * frames + f) * sample], sample);
      std::fwrite(block.data(), 1, block.size(), capture_);
      std::fflush(capture_);
    }
    // Played output is added to the history before the inputs are filled, so that a loopback of 0
    // can return the block played in this same switch.
    for (const Buffer* o : outs) {
      std::vector<uint8_t>& h = history_[o->channel];
      const uint8_t* half = &o->data[(size_t)played * frames * sample];
      h.insert(h.end(), half, half + (size_t)frames * sample);
    }
    for (Buffer& b : buffers_) {
      if (!b.input) continue;
      uint8_t* half = &b.data[(size_t)index_ * frames * sample];
      // Silence is the starting point; frames without a source below keep it, as does every input
      // whose channel number has no output buffer.
      std::memset(half, 0, (size_t)frames * sample);
      auto it = history_.find(b.channel);
      if (s_.loopback < 0 || it == history_.end()) continue;
      for (uint32_t f = 0; f < frames; f++) {
        // Frame of the played stream that this input frame repeats. With 512 frames and loopback
        // 100, the first switch gives at = f - 100: frames 0 to 99 are negative and stay silent,
        // and frame 100 gets played frame 0. In the second switch frame 0 gets played frame 412.
        int64_t at = (int64_t)switches_ * frames + f - s_.loopback;
        if (at >= 0 && (size_t)(at + 1) * sample <= it->second.size())
          std::memcpy(half + (size_t)f * sample, &it->second[(size_t)at * sample], sample);
      }
    }
    // The inputs of this half are ready at this point and the host writes its outputs into the
    // same half. They are played on the next switch, when index_ has flipped and 1 - index_ names
    // this half.
    callbacks_->bufferSwitch(index_, 1);
    index_ = 1 - index_;
    switches_++;
    position_ += frames;
    return true;
  }
  void SendReset() {
    if (callbacks_) callbacks_->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
  }
  int outputReadyCalls() const { return outputReadyCalls_; }
  int bufferSize() const { return bufferSize_; }
  int switches() const { return switches_; }

 private:
  struct Buffer {
    bool input = false;
    int channel = 0;
    std::vector<uint8_t> data;
  };
  // The list is stored with a comma at each end, so a search for ",start," finds whole names only.
  // Spaces are not stripped: in "init, start" the second name does not match.
  bool Fails(const char* call) const { return s_.fail.find("," + std::string(call) + ",") != std::string::npos; }
  // Opens and closes the file for every line, so a test can read it while the driver is still
  // running.
  void Log(const char* line) {
    if (s_.log.empty()) return;
    if (FILE* f = std::fopen(s_.log.c_str(), "ab")) {
      std::fprintf(f, "%s\n", line);
      std::fclose(f);
    }
  }
  void FreeBuffers() {
    buffers_.clear();
    history_.clear();
    callbacks_ = nullptr;
  }
  // quit_ must be set before the join, since the loop ends only when it sees it.
  void StopClock() {
    quit_ = true;
    if (clock_.joinable()) clock_.join();
  }
  // Switches on a fixed schedule from the start, as a sound card's clock
  // does: a late wake-up is caught up at once, so the driver never falls
  // behind its rate.
  void ClockLoop() {
    const std::string resetFile = s_.path + ".reset";
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // Computed once when the clock starts, so a later setSampleRate does not change the pace of a
    // running clock. 512 frames at 44100 Hz give about 11.61 ms.
    const double periodMs = s_.period > 0 ? s_.period : bufferSize_ * 1000.0 / (rate_ > 0 ? rate_ : 44100.0);
    for (uint64_t k = 1; !quit_; k++) {
      for (;;) {
        QueryPerformanceCounter(&now);
        const double elapsed = (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
        // Measured from the start and not from the last switch, so sleep errors do not add up.
        // With a period of 10 ms and a wake-up at 35 ms, switches 1 to 3 run back to back and the
        // fourth waits 5 ms.
        const double wait = k * periodMs - elapsed;
        if (wait <= 0 || quit_) break;
        // Sleeps about 1 ms short of the target and then in steps of 1 ms, as Sleep tends to
        // overshoot. A wait of 11.6 ms becomes Sleep(10).
        Sleep(wait > 2 ? (DWORD)(wait - 1) : 1);
      }
      if (quit_) break;
      // The successful delete is itself the signal, so each file causes one request. It is sent
      // outside Switch, while switchLock_ is free.
      if (!s_.path.empty() && DeleteFileA(resetFile.c_str())) SendReset();
      Switch();
    }
  }

  std::atomic<long> refs_{1};
  Settings s_;
  double rate_ = 44100.0;
  int32_t bufferSize_ = 0;
  AsioCallbacks* callbacks_ = nullptr;
  std::vector<Buffer> buffers_;
  std::map<int, std::vector<uint8_t>> history_;
  std::mutex switchLock_;
  std::thread clock_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> started_{false};
  int index_ = 0, switches_ = 0, outputReadyCalls_ = 0;
  uint64_t position_ = 0;
  FILE* capture_ = nullptr;
};

// The one factory is a static object, so AddRef and Release return fixed numbers and nothing is
// ever deleted; QueryInterface hands it out uncounted.
class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // The driver starts with one reference and QueryInterface adds the caller's. The Release drops
    // the first, which leaves the caller as sole owner, or destroys the driver when the interface
    // was refused.
    TestAsio* d = new TestAsio();
    HRESULT r = d->QueryInterface(riid, out);
    d->Release();
    return r;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    Locks += lock ? 1 : -1;
    return S_OK;
  }
} TheFactory;

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!IsEqualCLSID(clsid, kTestAsioClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return TheFactory.QueryInterface(riid, out);
}
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return Objects == 0 && Locks == 0 ? S_OK : S_FALSE; }

// For a test in the host's process: runs `count` switches of the current
// driver on the caller's thread; the number run.
__declspec(dllexport) int TestAsioStep(int count) {
  int done = 0;
  while (done < count && Current && Current->Switch()) done++;
  return done;
}
__declspec(dllexport) void TestAsioSendReset() {
  if (Current) Current->SendReset();
}
__declspec(dllexport) int TestAsioOutputReadyCalls() { return Current ? Current->outputReadyCalls() : -1; }
__declspec(dllexport) int TestAsioBufferSize() { return Current ? Current->bufferSize() : -1; }

}  // extern "C"
