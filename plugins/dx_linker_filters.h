// The DirectX host's own two filters of every instance graph:
// DirXLinkerSourceFilter ("DirXLinker Source") turns a converted engine block
// into media samples and delivers them to the plug-in filter;
// DirXLinkerSinkFilter ("DirXLinker Sink") appends whatever the plug-in
// delivers to the instance's output buffer. Each has one pin, and each pin
// offers and accepts one media type: the instance's stream format.
//
// Threads: formats are set and pins connected on the user-interface thread
// while the graph is stopped; PushBlock runs on the thread of the processing
// pass, and a plug-in that delivers within the push makes the sink's Receive
// run on that thread too.
#pragma once
#include "plugins/dx_base_classes.h"

// The largest media sample a push asks the allocator for.
constexpr int32_t kDxMediaSampleBytes = 131072;

// An instance's output buffer, kept by the instance and filled by its sink.
struct DxOutputBuffer {
  uint8_t* bytes;         // heap memory of capacity bytes
  int32_t capacity;
  int32_t overflowMark;   // non-zero: output did not fit and the buffer could not grow
};
// The buffer's memory (grown by the sink on the processing thread, so it is
// the process heap's, not the program's low memory); null when it cannot be had.
uint8_t* AllocateDxOutputBytes(int32_t bytes);
void FreeDxOutputBytes(uint8_t* bytes);

class DirXLinkerSourceFilter;
class DirXLinkerSinkFilter;

class DirXLinkerOutputPin : public DxBaseOutputPin {
 public:
  explicit DirXLinkerOutputPin(DirXLinkerSourceFilter* filter, CRITICAL_SECTION* lock, HRESULT* result);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  DirXLinkerSourceFilter* source_;
};

class DirXLinkerInputPin : public DxBaseInputPin {
 public:
  explicit DirXLinkerInputPin(DirXLinkerSinkFilter* filter, CRITICAL_SECTION* lock, HRESULT* result);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;   // appends, S_OK

 private:
  DirXLinkerSinkFilter* sink_;
};

class DirXLinkerSourceFilter : public DxBaseFilter {
 public:
  DirXLinkerSourceFilter();
  ~DirXLinkerSourceFilter() override;
  int GetPinCount() override { return 1; }
  DxBasePin* GetPin(int n) override;

  bool SetStreamFormat(const WAVEFORMATEX* format);   // false when no copy could be made
  const WAVEFORMATEX* GetStreamFormat() const { return format_; }
  // Delivers count bytes as samples of at most the allocator's sample size
  // each, stamped with the stream time; the first failure's result (nothing
  // more is delivered), else S_OK. A sample is asked for without waiting: a
  // plug-in that keeps the last one gets nothing new rather than a wait.
  HRESULT PushBlock(const uint8_t* bytes, int32_t count);
  void ResetSampleTime() { streamTime_ = 0; }
  REFERENCE_TIME StreamTime() const { return streamTime_; }
  DirXLinkerOutputPin* OutputPin() { return static_cast<DirXLinkerOutputPin*>(GetPin(0)); }

 private:
  CRITICAL_SECTION ownLock_;
  WAVEFORMATEX* format_ = nullptr;
  DirXLinkerOutputPin* pin_ = nullptr;
  REFERENCE_TIME streamTime_ = 0;   // start time of the next sample, 100-ns units
};

class DirXLinkerSinkFilter : public DxBaseFilter {
 public:
  DirXLinkerSinkFilter();
  ~DirXLinkerSinkFilter() override;
  int GetPinCount() override { return 1; }
  DxBasePin* GetPin(int n) override;

  bool SetStreamFormat(const WAVEFORMATEX* format);
  const WAVEFORMATEX* GetStreamFormat() const { return format_; }
  // The buffer the next samples are appended to, from its start; expected is
  // the byte count the host expects (kept only). Clears the received count.
  void SetTarget(DxOutputBuffer* target, int32_t expected);
  int32_t Received();                    // bytes appended since SetTarget
  void Append(IMediaSample* sample);     // from the pin's Receive
  DirXLinkerInputPin* InputPin() { return static_cast<DirXLinkerInputPin*>(GetPin(0)); }

 private:
  CRITICAL_SECTION ownLock_;
  WAVEFORMATEX* format_ = nullptr;
  DirXLinkerInputPin* pin_ = nullptr;
  DxOutputBuffer* target_ = nullptr;
  int32_t expected_ = 0;
  int32_t received_ = 0;
};

// The two pins' type test: an audio type in FORMAT_WaveFormatEx whose first
// 18 format bytes are those of format (the subtype is not looked at).
HRESULT CheckDxLinkerMediaType(const AM_MEDIA_TYPE* type, const WAVEFORMATEX* format);
