// A DirectShow audio filter of the tests' own: an in-process COM server with
// several filter classes (one DLL, one transform on the host's own filter
// framework, plugins/dx_base_classes.cpp) that DllRegisterServer enters
// under HKCR\Filter and each class's CLSID key with its Pins keys.
//
//   "Ostrevan Test Gain"         InPut/Output pin keys, no Merit: float or
//                                16-bit PCM, mono or stereo; output = input
//                                times the gain
//   "Ostrevan Test Mono16"       In/Out pin keys, Merit 0x200000: accepts
//                                only 16-bit PCM mono
//   "Ostrevan Test Small Buffers" like the gain filter, but its input
//                                allocator grants 4,096-byte samples
//   "Ostrevan Test High Merit"   Merit 0x200001 (a host lists it not)
//   "Ostrevan Test Video"        its pins list video only (not listed)
//
// The state (IPersistStream, 16 bytes: "OTDX", gain as a float, mode,
// pages) holds the gain; the mode 0 passes every sample once, 1 delivers the
// first half of each block (in whole frames), 2 delivers each block three
// times as three samples, 3 holds the first block of a run (the sample
// stamped 0) and delivers it in front of the second, 4 passes every sample
// once as 0 does while its pages have a title of 150 characters and a help
// file path of 200; pages is the number of property pages it names (1
// by default). 40 built-in presets set the gain to (i + 1) / 20. The
// property page shows "Gain g.ggg Mode m" in a static control and the
// filter's connected format as "tag T ch C bits B". While the test process
// has called TestDxRefuseFormats(1), every filter's input refuses every
// format (a filter that cannot connect).
#include "plugins/dx_base_classes.cpp"
#include "plugins/dx_interfaces.h"
#include <olectl.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The values index kClasses and Factories, so all three must keep the same order; kFilterKinds is
// their length. A new kind needs an entry in each.
enum FilterKind { kGain, kMono16, kSmallBuffers, kHighMerit, kVideo, kFilterKinds };

// What DllRegisterServer writes for one filter. Only id and the position in the table matter to
// the running filter; the names, type and merit go to the registry.
struct FilterClass {
  CLSID id;
  const char* name;
  const char* inPin;    // pin key names
  const char* outPin;
  const char* type;     // the major type the pins list
  int32_t merit;        // -1: no Merit value
};

constexpr char kVideoTypeKey[] = "{73646976-0000-0010-8000-00AA00389B71}";
const FilterClass kClasses[kFilterKinds] = {
    {{0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x01}}, "Ostrevan Test Gain", "InPut",
     "Output", kDxAudioTypeKey, -1},
    {{0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x02}}, "Ostrevan Test Mono16", "In", "Out",
     kDxAudioTypeKey, 0x200000},
    {{0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x03}}, "Ostrevan Test Small Buffers",
     "InPut", "Output", kDxAudioTypeKey, 0x100000},
    {{0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x04}}, "Ostrevan Test High Merit", "InPut",
     "Output", kDxAudioTypeKey, 0x200001},
    {{0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x05}}, "Ostrevan Test Video", "InPut",
     "Output", kVideoTypeKey, -1},
};
const CLSID kPageClass = {0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x10}};
// The filters' own interface, which the property page reads.
const IID kIidTestGain = {0x6f3c2a10, 0x5b1e, 0x4c7a, {0x9d, 0x20, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x20}};

constexpr int32_t kPresetCount = 40;
constexpr int32_t kStateBytes = 16;
constexpr int32_t kSmallBufferBytes = 4096;

std::atomic<long> Objects{0}, Locks{0};
// Read by each input pin's CheckMediaType and set through TestDxRefuseFormats; atomic, because the
// test may set it from a thread other than the one connecting the pins.
std::atomic<int> RefuseFormats{0};
HMODULE Module = nullptr;

// Reached through kIidTestGain. The page holds this interface instead of the filter class, so it
// depends on these two calls only.
struct TestGain : public IUnknown {
  virtual void STDMETHODCALLTYPE Describe(char* text, int size) = 0;   // the page's text
  virtual int STDMETHODCALLTYPE LongTexts() = 0;                        // mode 4: long title and help path
};

class GainFilter;

// Wraps another allocator and changes nothing but the size asked for; the memory and the samples
// are those of the inner one. It takes over the reference passed to the constructor and gives it
// back in the destructor.
class SmallAllocator : public IMemAllocator, public DxUnknown {
 public:
  explicit SmallAllocator(IMemAllocator* inner) : inner_(inner) {}
  ~SmallAllocator() override { inner_->Release(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IMemAllocator) {
      *out = static_cast<IMemAllocator*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
    // A copy is cut, so the caller's request stays as it was. A request of 131,072 bytes goes on
    // as 4,096, while one of 1,000 passes unchanged. The caller learns the granted size from
    // actual, or from the size of each sample.
    ALLOCATOR_PROPERTIES less = *request;
    if (less.cbBuffer > kSmallBufferBytes) less.cbBuffer = kSmallBufferBytes;
    return inner_->SetProperties(&less, actual);
  }
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* p) override { return inner_->GetProperties(p); }
  STDMETHODIMP Commit() override { return inner_->Commit(); }
  STDMETHODIMP Decommit() override { return inner_->Decommit(); }
  STDMETHODIMP GetBuffer(IMediaSample** s, REFERENCE_TIME* a, REFERENCE_TIME* b, DWORD f) override {
    return inner_->GetBuffer(s, a, b, f);
  }
  STDMETHODIMP ReleaseBuffer(IMediaSample* s) override { return inner_->ReleaseBuffer(s); }

 private:
  IMemAllocator* inner_;
};

// Where audio enters: it decides which formats the filter takes, supplies the allocator and hands
// each sample to GainFilter::Transform. It proposes no types itself, so the format has to come
// from the output pin it is connected to.
class GainInputPin : public DxBaseInputPin {
 public:
  GainInputPin(GainFilter* f, CRITICAL_SECTION* lock);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int, AM_MEDIA_TYPE*) override { return VFW_S_NO_MORE_ITEMS; }
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;

 private:
  GainFilter* gain_;
};

// Offers and accepts just the format that the input is connected with, so the input has to be
// connected first.
class GainOutputPin : public DxBaseOutputPin {
 public:
  GainOutputPin(GainFilter* f, CRITICAL_SECTION* lock);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  GainFilter* gain_;
};

// Transform runs inside the input pin's Receive and pushes its results through the output pin
// before it returns, so there is no queue or thread of the filter's own. Gain and mode are plain
// members, set by Load or SelectPreset and read again for every sample.
class GainFilter : public DxBaseFilter,
                   public IPersistStream,
                   public ISpecifyPropertyPages,
                   public DxBuiltInPresets,
                   public TestGain {
 public:
  explicit GainFilter(FilterKind kind)
      : DxBaseFilter(&ownLock_, kClasses[kind].id), kind_(kind), in_(this, &ownLock_), out_(this, &ownLock_) {
    InitializeCriticalSection(&ownLock_);
    Objects++;
  }
  ~GainFilter() override {
    DeleteCriticalSection(&ownLock_);
    Objects--;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return DxBaseFilter::QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  // Each cast is needed: the interfaces are separate base classes at different addresses within
  // the object, and a void pointer keeps only the one stored. The filter's AddRef then counts the
  // reference for whichever interface was given.
  HRESULT QueryOtherInterface(REFIID iid, void** out) override {
    if (iid == IID_IPersistStream) *out = static_cast<IPersistStream*>(this);
    else if (iid == IID_ISpecifyPropertyPages) *out = static_cast<ISpecifyPropertyPages*>(this);
    else if (iid == kIidDxBuiltInPresets) *out = static_cast<DxBuiltInPresets*>(this);
    else if (iid == kIidTestGain) *out = static_cast<TestGain*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

  int GetPinCount() override { return 2; }
  DxBasePin* GetPin(int n) override { return n == 0 ? static_cast<DxBasePin*>(&in_) : n == 1 ? &out_ : nullptr; }

  // IPersistStream
  STDMETHODIMP GetClassID(CLSID* id) override { return DxBaseFilter::GetClassID(id); }
  // Reports no unsaved change, even after SelectPreset has altered the gain; a host that wants the
  // state must call Save regardless.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  // Reads the tag at byte 0, the gain at 4, the mode at 8 and the pages at 12. A state that is too
  // short or has another tag is refused before any member changes.
  STDMETHODIMP Load(IStream* stream) override {
    uint8_t b[kStateBytes] = {};
    ULONG got = 0;
    if (FAILED(stream->Read(b, kStateBytes, &got)) || got < 12 || std::memcmp(b, "OTDX", 4) != 0) return E_FAIL;
    std::memcpy(&gain_, b + 4, 4);
    std::memcpy(&mode_, b + 8, 4);
    // A state of 12 bytes, without the page count, is accepted too and keeps the count the filter
    // has.
    if (got >= 16) std::memcpy(&pages_, b + 12, 4);
    // GetPages sizes its array by this number, so a count outside 0 to 40 falls back to 1. The
    // mode has no such check: Transform treats values other than 1, 2 and 3 like 0.
    if (pages_ < 0 || pages_ > 40) pages_ = 1;
    return S_OK;
  }
  STDMETHODIMP Save(IStream* stream, BOOL) override {
    uint8_t b[kStateBytes];
    std::memcpy(b, "OTDX", 4);
    std::memcpy(b + 4, &gain_, 4);
    std::memcpy(b + 8, &mode_, 4);
    std::memcpy(b + 12, &pages_, 4);
    ULONG done = 0;
    return stream->Write(b, kStateBytes, &done);
  }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override {
    size->QuadPart = kStateBytes;
    return S_OK;
  }
  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pages) override {
    // The array is allocated with CoTaskMemAlloc, and by the COM rule the caller frees it. With 0
    // pages it is null and the call still succeeds. All entries name the same page class, so a
    // host sees several copies of one page.
    pages->cElems = (ULONG)pages_;
    pages->pElems = pages_ ? static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * pages_)) : nullptr;
    if (pages_ && !pages->pElems) return E_OUTOFMEMORY;
    for (int i = 0; i < pages_; i++) pages->pElems[i] = kPageClass;
    return S_OK;
  }
  // DxBuiltInPresets
  HRESULT STDMETHODCALLTYPE GetPresetCount(int32_t* count) override {
    *count = kPresetCount;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPresetName(int32_t index, WCHAR* name) override {
    if (index < 0 || index >= kPresetCount) return E_INVALIDARG;
    // Index 9 gives "Gain 0.50". The caller's buffer must hold kDxPresetNameChars characters.
    std::swprintf(name, kDxPresetNameChars, L"Gain %.2f", (index + 1) / 20.0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SelectPreset(int32_t index) override {
    if (index < 0 || index >= kPresetCount) return E_INVALIDARG;
    gain_ = (float)((index + 1) / 20.0);
    return S_OK;
  }
  // TestGain
  void STDMETHODCALLTYPE Describe(char* text, int size) override {
    // The input's type counts only while it is connected; otherwise tag, channels and bits are
    // shown as 0.
    const WAVEFORMATEX* f = in_.IsConnected() ? DxWaveFormatOf(&in_.MediaType()) : nullptr;
    std::snprintf(text, (size_t)size, "Gain %.3f Mode %d tag %d ch %d bits %d", gain_, (int)mode_,
                  f ? f->wFormatTag : 0, f ? f->nChannels : 0, f ? f->wBitsPerSample : 0);
  }

  int STDMETHODCALLTYPE LongTexts() override { return mode_ == 4; }

  FilterKind Kind() const { return kind_; }
  GainInputPin& In() { return in_; }
  GainOutputPin& Out() { return out_; }

  // One sample in: the gain over it, then delivered once, halved, three
  // times or a block late.
  HRESULT Transform(IMediaSample* in) {
    BYTE* src = nullptr;
    if (FAILED(in->GetPointer(&src)) || !src) return E_FAIL;
    const long length = in->GetActualDataLength();
    const WAVEFORMATEX* f = DxWaveFormatOf(&in_.MediaType());
    // An empty sample is dropped with success, so the stream goes on and nothing is delivered for
    // it.
    if (!f || length <= 0) return S_OK;
    if (mode_ == 3) {
      REFERENCE_TIME a = 0, b = 0;
      // A sample stamped 0 marks the start of a run, so it replaces a block still held from an
      // earlier run. The bytes are copied because the sample belongs to the caller and may be
      // reused once Receive returns.
      if (SUCCEEDED(in->GetTime(&a, &b)) && a == 0) {
        held_.assign(src, src + length);
        return S_OK;
      }
      if (!held_.empty()) {
        // Moved out before delivery, so that the held block goes out once, even when delivering it
        // fails. Being given `in`, it carries the times of the second block, as the second block
        // itself does.
        const std::vector<BYTE> first = std::move(held_);
        held_.clear();
        const HRESULT hr = DeliverGained(in, f, first.data(), (long)first.size(), 1);
        if (FAILED(hr)) return hr;
      }
      return DeliverGained(in, f, src, length, 1);
    }
    long deliver = length;
    // Rounds half the block down to whole frames, since a cut inside a frame would swap or break
    // the channels. For 1,022 bytes of 16-bit stereo, half is 511, and 511 / 4 * 4 gives 508.
    if (mode_ == 1) deliver = (length / 2) / f->nBlockAlign * f->nBlockAlign;
    return DeliverGained(in, f, src, deliver, mode_ == 2 ? 3 : 1);
  }

  // The gain over deliver bytes from src, delivered as `copies` samples.
  HRESULT DeliverGained(IMediaSample* in, const WAVEFORMATEX* f, const BYTE* src, long deliver, int copies) {
    for (int c = 0; c < copies; c++) {
      IMediaSample* out = nullptr;
      HRESULT hr = out_.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
      if (FAILED(hr)) return hr;
      BYTE* dst = nullptr;
      out->GetPointer(&dst);
      // The buffer's size depends on the allocator agreed with the next filter, so the length is
      // limited to it before anything is written.
      const long n = deliver < out->GetSize() ? deliver : out->GetSize();
      // Tag 3 is IEEE float, and CheckMediaType lets in only this with 32 bits or PCM with 16, so
      // the other branch can rely on 16-bit samples.
      if (f->wFormatTag == 3) {
        const float* s = reinterpret_cast<const float*>(src);
        float* d = reinterpret_cast<float*>(dst);
        for (long i = 0; i < n / 4; i++) d[i] = s[i] * gain_;
      } else {
        const int16_t* s = reinterpret_cast<const int16_t*>(src);
        int16_t* d = reinterpret_cast<int16_t*>(dst);
        for (long i = 0; i < n / 2; i++) {
          // Rounded in double and then limited, because gains above 1 leave the 16-bit range:
          // 20000 at gain 2.0 is 40000 and becomes 32767, where a bare cast would wrap to a
          // negative value. Float samples are not limited.
          const long v = std::lrint(s[i] * (double)gain_);
          d[i] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
      }
      out->SetActualDataLength(n);
      REFERENCE_TIME a = 0, b = 0;
      // Each copy gets the times of the input sample; when that has none, the output is left
      // without as well.
      if (SUCCEEDED(in->GetTime(&a, &b))) out->SetTime(&a, &b);
      hr = out_.Deliver(out);
      // Releases the filter's own reference whatever Deliver returned, or the allocator would run
      // out of samples.
      out->Release();
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

 private:
  // One lock shared by the filter and both pins, which all get its address in the constructor.
  CRITICAL_SECTION ownLock_;
  FilterKind kind_;
  GainInputPin in_;
  GainOutputPin out_;
  // A filter without a loaded state or chosen preset halves the signal, so a test can tell it from
  // one that passes audio untouched.
  float gain_ = 0.5f;
  int32_t mode_ = 0;
  int32_t pages_ = 1;
  std::vector<BYTE> held_;   // mode 3: the run's first block
};

GainInputPin::GainInputPin(GainFilter* f, CRITICAL_SECTION* lock) : DxBaseInputPin(f, lock, L"In"), gain_(f) {}

HRESULT GainInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  const WAVEFORMATEX* f = DxWaveFormatOf(type);
  // A refusal is S_FALSE, which SUCCEEDED counts as success; callers have to compare with S_OK.
  if (!f || type->majortype != MEDIATYPE_Audio || RefuseFormats.load()) return S_FALSE;
  // Only this kind has a rule of its own. The others share the one below, kVideo included: that
  // filter differs from the gain filter in its registry entries, not in what its pins take.
  if (gain_->Kind() == kMono16) return f->wFormatTag == WAVE_FORMAT_PCM && f->nChannels == 1 && f->wBitsPerSample == 16 ? S_OK : S_FALSE;
  const bool pcm16 = f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 16;
  const bool float32 = f->wFormatTag == 3 && f->wBitsPerSample == 32;
  return (pcm16 || float32) && (f->nChannels == 1 || f->nChannels == 2) ? S_OK : S_FALSE;
}

// For kSmallBuffers the base class's allocator is wrapped, with a new wrapper for each call; the
// other kinds hand it on as it is.
STDMETHODIMP GainInputPin::GetAllocator(IMemAllocator** allocator) {
  HRESULT hr = DxBaseInputPin::GetAllocator(allocator);
  if (FAILED(hr) || gain_->Kind() != kSmallBuffers) return hr;
  // The reference that came with *allocator passes to the wrapper. If the wrapper cannot be made,
  // it is released here and the pointer cleared, so the caller never gets one it does not own.
  auto* small = new (std::nothrow) SmallAllocator(*allocator);
  if (!small) {
    (*allocator)->Release();
    *allocator = nullptr;
    return E_OUTOFMEMORY;
  }
  // This is the caller's reference; when it is released, the wrapper goes and takes the inner
  // allocator's reference with it.
  small->AddRef();
  *allocator = small;
  return S_OK;
}

STDMETHODIMP GainInputPin::Receive(IMediaSample* sample) {
  const HRESULT hr = DxBaseInputPin::Receive(sample);
  // Anything but S_OK ends here, S_FALSE too, which a test with FAILED would let through to
  // Transform.
  if (hr != S_OK) return hr;
  return gain_->Transform(sample);
}

// Passed straight on to the next filter. Transform delivers within Receive, so the samples it
// produced are already downstream when the end arrives.
STDMETHODIMP GainInputPin::EndOfStream() { return gain_->Out().DeliverEndOfStream(); }

GainOutputPin::GainOutputPin(GainFilter* f, CRITICAL_SECTION* lock) : DxBaseOutputPin(f, lock, L"Out"), gain_(f) {}

HRESULT GainOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  if (!gain_->In().IsConnected()) return S_FALSE;
  const WAVEFORMATEX* mine = DxWaveFormatOf(&gain_->In().MediaType());
  const WAVEFORMATEX* f = DxWaveFormatOf(type);
  // Compares the 18 bytes of a WAVEFORMATEX, from the tag to cbSize; extra bytes behind it and the
  // subtype are not looked at. The filter does not convert, so input and output formats have to
  // agree.
  return mine && f && std::memcmp(mine, f, 18) == 0 ? S_OK : S_FALSE;
}

// The input's type, with the IEEE-float subtype for float formats.
HRESULT GainOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  // One type is offered, at position 0, and none before the input is connected.
  if (position > 0 || !gain_->In().IsConnected()) return VFW_S_NO_MORE_ITEMS;
  const HRESULT hr = DxCopyMediaType(type, &gain_->In().MediaType());
  const WAVEFORMATEX* f = DxWaveFormatOf(type);
  // The tag alone decides, so a float format gets the matching subtype even if the input was
  // connected with another one.
  if (SUCCEEDED(hr) && f && f->wFormatTag == 3) type->subtype = MEDIASUBTYPE_IEEE_FLOAT;
  return hr;
}

// Asks for two buffers of 131,072 bytes, which is 16,384 frames of stereo float. The next filter's
// allocator may grant less, as SmallAllocator does with 4,096 bytes or 512 such frames; the result
// is not kept, because DeliverGained asks each sample for its size.
HRESULT GainOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 2;
  request->cbBuffer = 131072;
  request->cbAlign = 1;
  request->cbPrefix = 0;
  ALLOCATOR_PROPERTIES granted = {};
  return allocator->SetProperties(request, &granted);
}

// The property page: a static control with the filter's description.
class GainPage : public IPropertyPage, public DxUnknown {
 public:
  // Pages count like filters, so the DLL stays loaded while a host still holds one.
  GainPage() { Objects++; }
  ~GainPage() override {
    if (site_) site_->Release();
    if (gain_) gain_->Release();
    Objects--;
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IPropertyPage) {
      *out = static_cast<IPropertyPage*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
    // The new site is taken before the old one is released, so setting the same site twice cannot
    // drop its last reference in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP Activate(HWND parent, LPCRECT r, BOOL) override {
    char text[128] = "";
    // The text is read once, when the page is shown. A later change of gain or format appears only
    // after the page is activated again; without an object the control stays empty.
    if (gain_) gain_->Describe(text, sizeof text);
    window_ = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE, r->left, r->top, r->right - r->left,
                              r->bottom - r->top, parent, nullptr, Module, nullptr);
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP Deactivate() override {
    if (window_) DestroyWindow(window_);
    // Cleared so that Show and Move do nothing after this, and a second Deactivate destroys
    // nothing.
    window_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
    info->cb = sizeof *info;
    const bool longTexts = gain_ && gain_->LongTexts();
    // Title and help path are allocated copies that the caller frees. "Gain " and 145 letters make
    // 150 characters. The temporary string lives until the end of the whole expression, so its
    // c_str is still valid while Copy reads it.
    info->pszTitle = Copy(longTexts ? (L"Gain " + std::wstring(145, L't')).c_str() : L"Gain");
    info->size.cx = 320;
    info->size.cy = 60;
    info->pszDocString = nullptr;
    // The 8 characters of the folder, 188 letters and the 4 of the extension make 200.
    info->pszHelpFile = longTexts ? Copy((L"C:\\Help\\" + std::wstring(188, L'h') + L".hlp").c_str()) : nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }
  STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
    // The old filter is let go first, so a call with a count of 0 only detaches the page, which a
    // host does before it closes it.
    if (gain_) gain_->Release();
    gain_ = nullptr;
    if (count >= 1 && objects && objects[0]) {
      void* p = nullptr;
      if (FAILED(objects[0]->QueryInterface(kIidTestGain, &p))) return E_NOINTERFACE;
      // The cast from void is right only because QueryOtherInterface stores a TestGain pointer
      // under this id. The reference it added is the one gain_ holds until the next SetObjects or
      // the destructor.
      gain_ = static_cast<TestGain*>(p);
    }
    return S_OK;
  }
  STDMETHODIMP Show(UINT command) override {
    if (window_) ShowWindow(window_, command);
    return S_OK;
  }
  STDMETHODIMP Move(LPCRECT r) override {
    if (window_) MoveWindow(window_, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP IsPageDirty() override { return S_FALSE; }
  STDMETHODIMP Apply() override { return S_OK; }
  STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  static LPOLESTR Copy(const WCHAR* s) {
    // Counts the terminating zero, so "Gain" takes 10 bytes. Returns null when there is no memory.
    const size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (p) std::memcpy(p, s, bytes);
    return p;
  }
  IPropertyPageSite* site_ = nullptr;
  TestGain* gain_ = nullptr;
  HWND window_ = nullptr;
};

// Makes a filter of the given kind, or the property page when the kind is negative. The factories
// are static objects, hence the fixed reference counts.
class Factory : public IClassFactory {
 public:
  explicit Factory(int kind) : kind_(kind) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* made = nullptr;
    // The casts choose one path to IUnknown: GainFilter inherits it through several interfaces,
    // and a direct conversion would be ambiguous. A failed allocation stays null through the cast.
    if (kind_ < 0) made = static_cast<IPropertyPage*>(new (std::nothrow) GainPage());
    else made = static_cast<IBaseFilter*>(new (std::nothrow) GainFilter((FilterKind)kind_));
    if (!made) return E_OUTOFMEMORY;
    // Holds the new object during QueryInterface. The Release below then leaves the caller's
    // reference alone, or destroys the object if the interface was refused.
    made->AddRef();
    const HRESULT hr = made->QueryInterface(iid, out);
    made->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    Locks += lock ? 1 : -1;
    return S_OK;
  }

 private:
  int kind_;
};

// Entry k has to make kind k, as DllGetClassObject uses the position in kClasses to pick the
// factory.
Factory Factories[kFilterKinds] = {Factory(0), Factory(1), Factory(2), Factory(3), Factory(4)};
Factory PageFactory(-1);

// The class id in braces, the form in which registry keys under CLSID are named.
std::string ClassText(const CLSID& id) {
  WCHAR wide[64];
  char text[64] = "";
  StringFromGUID2(id, wide, 64);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

// A null value name writes the key's default value. RegCreateKeyExA makes the missing parent keys
// too, so a whole path such as a pin's type can be given at once. The length includes the
// terminating zero, as REG_SZ data needs.
bool SetKey(const std::string& path, const char* value, const std::string& text) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG r = RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), (DWORD)text.size() + 1);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

// Creates or opens the same class key as SetKey does, but writes a DWORD.
bool SetMerit(const std::string& path, DWORD merit) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG r = RegSetValueExA(k, "Merit", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&merit), sizeof merit);
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

std::string ModulePath() {
  char path[MAX_PATH] = "";
  // Needs the handle that DllMain stored: with a null handle Windows would give the path of the
  // host's program, and the class would be registered to that.
  GetModuleFileNameA(Module, path, MAX_PATH);
  return path;
}

// Writes what COM needs to load the class: its name, the DLL's path and the threading model. It
// stops at the first write that fails.
bool RegisterServer(const CLSID& id, const char* name) {
  const std::string key = "CLSID\\" + ClassText(id);
  return SetKey(key, nullptr, name) && SetKey(key + "\\InprocServer32", nullptr, ModulePath()) &&
         SetKey(key + "\\InprocServer32", "ThreadingModel", "Both");
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Kept for ModulePath and for the page's window, which both need this DLL's handle and not the
  // host's.
  if (reason == DLL_PROCESS_ATTACH) Module = instance;
  return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  // Filters are looked up first, then the page class. An unknown id clears the output pointer
  // before the error is returned.
  for (int k = 0; k < kFilterKinds; k++)
    if (IsEqualCLSID(clsid, kClasses[k].id)) return Factories[k].QueryInterface(iid, out);
  if (IsEqualCLSID(clsid, kPageClass)) return PageFactory.QueryInterface(iid, out);
  *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return Objects == 0 && Locks == 0 ? S_OK : S_FALSE; }

__declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  for (const FilterClass& c : kClasses) {
    const std::string text = ClassText(c.id), key = "CLSID\\" + text;
    // For the first class this gives CLSID\{id}\Pins\InPut\Types\{audio type}, the same under
    // Output, and Filter\{id}. A host can thus read pins and types without loading the DLL. Keys
    // already written stay when a later one fails.
    if (!RegisterServer(c.id, c.name) || !SetKey(key + "\\Pins\\" + c.inPin + "\\Types\\" + c.type, nullptr, "") ||
        !SetKey(key + "\\Pins\\" + c.outPin + "\\Types\\" + c.type, nullptr, "") ||
        !SetKey("Filter\\" + text, nullptr, c.name))
      return SELFREG_E_CLASS;
    // A negative merit writes no value at all, which is different from writing a merit of 0.
    if (c.merit >= 0 && !SetMerit(key, (DWORD)c.merit)) return SELFREG_E_CLASS;
  }
  return RegisterServer(kPageClass, "Ostrevan Test Gain Page") ? S_OK : SELFREG_E_CLASS;
}

// Any value other than 0 refuses, and 0 allows again. It acts on all filters in the process, so a
// test has to set it back for those that follow.
__declspec(dllexport) void WINAPI TestDxRefuseFormats(int on) { RefuseFormats = on; }

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  for (const FilterClass& c : kClasses) {
    const std::string text = ClassText(c.id);
    // The results are ignored, so keys that are already gone do not matter and unregistering twice
    // succeeds. Removing the tree takes the Pins, InprocServer32 and Merit entries with it.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + text).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("Filter\\" + text).c_str());
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + ClassText(kPageClass)).c_str());
  return S_OK;
}

}  // extern "C"
