// The DirectX host's source and sink filters (see dx_linker_filters.h).
#include "plugins/dx_linker_filters.h"
#include <cstring>
#include <new>

// Feeds byte blocks to a connected plug-in as timed media samples and gathers what it delivers in
// a growable buffer. Each filter keeps its own copy of the stream format, and its pin offers and
// tests media types against that copy, so the format has to be set before a type can be agreed.
// PushBlock cuts a block into samples and advances the stream time; Receive hands each returned
// sample to Append, which writes behind the bytes already received. SetTarget has to name a buffer
// first, since Append drops samples without one.
uint8_t* AllocateDxOutputBytes(int32_t bytes) {
  if (bytes <= 0) return nullptr;
  return static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, (SIZE_T)bytes));
}

void FreeDxOutputBytes(uint8_t* bytes) {
  if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
}

namespace {

// A copy of format (18 + cbSize bytes) in place of *copy; false when none
// could be made (the old copy stays).
bool ReplaceFormat(WAVEFORMATEX** copy, const WAVEFORMATEX* format) {
  if (!format) return false;
  // The size follows cbSize: a plain format with cbSize 0 takes 18 bytes, an extensible one with
  // cbSize 22 takes 40.
  const size_t bytes = sizeof(WAVEFORMATEX) + format->cbSize;
  auto* made = static_cast<WAVEFORMATEX*>(HeapAlloc(GetProcessHeap(), 0, bytes));
  if (!made) return false;
  std::memcpy(made, format, bytes);
  // The old copy goes only after the new one is filled, so format may point into the old copy.
  if (*copy) HeapFree(GetProcessHeap(), 0, *copy);
  *copy = made;
  return true;
}

void FreeFormat(WAVEFORMATEX** copy) {
  if (*copy) HeapFree(GetProcessHeap(), 0, *copy);
  *copy = nullptr;
}

// Position 0 is the single type on offer; a higher position ends the caller's enumeration.
HRESULT OfferFormat(int position, const WAVEFORMATEX* format, AM_MEDIA_TYPE* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  if (!format) return E_UNEXPECTED;
  return DxAudioMediaType(format, type);
}

}  // namespace

// Refusal is S_FALSE, which SUCCEEDED lets through, so a caller has to compare with S_OK. The 18
// bytes include cbSize but not the extension behind it.
HRESULT CheckDxLinkerMediaType(const AM_MEDIA_TYPE* type, const WAVEFORMATEX* format) {
  if (!type || !format) return S_FALSE;
  if (type->majortype != MEDIATYPE_Audio || type->formattype != FORMAT_WaveFormatEx) return S_FALSE;
  if (!type->pbFormat || type->cbFormat < 18) return S_FALSE;
  return std::memcmp(type->pbFormat, format, 18) == 0 ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------
// Source

DirXLinkerOutputPin::DirXLinkerOutputPin(DirXLinkerSourceFilter* filter, CRITICAL_SECTION* lock, HRESULT* result)
    : DxBaseOutputPin(filter, lock, L"Output"), source_(filter) {
  *result = S_OK;
}

HRESULT DirXLinkerOutputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  return CheckDxLinkerMediaType(type, source_->GetStreamFormat());
}

HRESULT DirXLinkerOutputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  return OfferFormat(position, source_->GetStreamFormat(), type);
}

// One buffer of a media sample's size; what the allocator grants instead is
// taken as it is (PushBlock fills no sample past its own size).
HRESULT DirXLinkerOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = 1;
  request->cbBuffer = kDxMediaSampleBytes;
  request->cbAlign = 1;
  request->cbPrefix = 0;
  ALLOCATOR_PROPERTIES granted = {};
  return allocator->SetProperties(request, &granted);
}

// The base gets the lock's address before the section is initialised, so nothing may enter it
// until this body has run.
DirXLinkerSourceFilter::DirXLinkerSourceFilter() : DxBaseFilter(&ownLock_, GUID_NULL) {
  InitializeCriticalSection(&ownLock_);
}

DirXLinkerSourceFilter::~DirXLinkerSourceFilter() {
  // The pin was built with this lock's address, so it goes before the section is deleted.
  delete pin_;
  pin_ = nullptr;
  FreeFormat(&format_);
  DeleteCriticalSection(&ownLock_);
}

DxBasePin* DirXLinkerSourceFilter::GetPin(int n) {
  if (n != 0) return nullptr;
  DxAutoLock hold(lock_);
  // The pin is made on the first request and stays the filter's; later calls return the same
  // pointer.
  if (!pin_) {
    HRESULT hr = E_FAIL;
    pin_ = new (std::nothrow) DirXLinkerOutputPin(this, lock_, &hr);
    if (pin_ && FAILED(hr)) {
      delete pin_;
      pin_ = nullptr;
    }
  }
  return pin_;
}

bool DirXLinkerSourceFilter::SetStreamFormat(const WAVEFORMATEX* format) {
  DxAutoLock hold(lock_);
  return ReplaceFormat(&format_, format);
}

HRESULT DirXLinkerSourceFilter::PushBlock(const uint8_t* bytes, int32_t count) {
  DirXLinkerOutputPin* pin = OutputPin();
  if (!pin || !format_ || count < 0) return E_UNEXPECTED;
  // A format with a rate of 0 counts as 1 byte per second, which keeps the division below defined.
  const int64_t perSecond = format_->nAvgBytesPerSec ? format_->nAvgBytesPerSec : 1;
  // The push ends at its start + its duration, truncated once per push;
  // the pieces a smaller sample makes share that span in proportion.
  const REFERENCE_TIME pushStart = streamTime_;
  int32_t at = 0;
  while (at < count) {
    IMediaSample* sample = nullptr;
    HRESULT hr = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT);
    if (FAILED(hr) || !sample) return FAILED(hr) ? hr : E_FAIL;
    BYTE* data = nullptr;
    const long room = sample->GetSize();
    if (FAILED(sample->GetPointer(&data)) || !data || room <= 0) {
      sample->Release();
      return E_FAIL;
    }
    const int32_t n = count - at < room ? count - at : (int32_t)room;
    std::memcpy(data, bytes + at, (size_t)n);
    sample->SetActualDataLength(n);
    REFERENCE_TIME start = streamTime_;
    // Ends are computed from the push's start, so rounding does not add up: at 176,400 bytes per
    // second, four 1,024-byte samples from 0 end at 58049, 116099, 174149 and 232199, where four
    // truncated lengths would reach only 232196.
    REFERENCE_TIME end = pushStart + (int64_t)(at + n) * 10000000 / perSecond;
    sample->SetTime(&start, &end);
    // The time moves on before the delivery, so a refused sample still uses up its span.
    streamTime_ = end;
    hr = pin->Deliver(sample);
    sample->Release();
    if (FAILED(hr)) return hr;
    at += n;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Sink

DirXLinkerInputPin::DirXLinkerInputPin(DirXLinkerSinkFilter* filter, CRITICAL_SECTION* lock, HRESULT* result)
    : DxBaseInputPin(filter, lock, L"Input"), sink_(filter) {
  *result = S_OK;
}

HRESULT DirXLinkerInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  return CheckDxLinkerMediaType(type, sink_->GetStreamFormat());
}

HRESULT DirXLinkerInputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  return OfferFormat(position, sink_->GetStreamFormat(), type);
}

STDMETHODIMP DirXLinkerInputPin::Receive(IMediaSample* sample) {
  if (sample) sink_->Append(sample);
  return S_OK;
}

DirXLinkerSinkFilter::DirXLinkerSinkFilter() : DxBaseFilter(&ownLock_, GUID_NULL) {
  InitializeCriticalSection(&ownLock_);
}

DirXLinkerSinkFilter::~DirXLinkerSinkFilter() {
  delete pin_;
  pin_ = nullptr;
  FreeFormat(&format_);
  DeleteCriticalSection(&ownLock_);
}

DxBasePin* DirXLinkerSinkFilter::GetPin(int n) {
  if (n != 0) return nullptr;
  DxAutoLock hold(lock_);
  if (!pin_) {
    HRESULT hr = E_FAIL;
    pin_ = new (std::nothrow) DirXLinkerInputPin(this, lock_, &hr);
    if (pin_ && FAILED(hr)) {
      delete pin_;
      pin_ = nullptr;
    }
  }
  return pin_;
}

bool DirXLinkerSinkFilter::SetStreamFormat(const WAVEFORMATEX* format) {
  DxAutoLock hold(lock_);
  return ReplaceFormat(&format_, format);
}

void DirXLinkerSinkFilter::SetTarget(DxOutputBuffer* target, int32_t expected) {
  DxAutoLock hold(lock_);
  target_ = target;
  expected_ = expected;
  received_ = 0;
}

int32_t DirXLinkerSinkFilter::Received() {
  DxAutoLock hold(lock_);
  return received_;
}

// Appends the sample's bytes; when they do not fit, the buffer grows by the
// need plus 65,536 bytes, and when it cannot, what fits is kept and the
// overflow is marked.
void DirXLinkerSinkFilter::Append(IMediaSample* sample) {
  DxAutoLock hold(lock_);
  DxOutputBuffer* t = target_;
  BYTE* p = nullptr;
  long len = sample->GetActualDataLength();
  // A sample dropped here leaves received_ and the buffer as they were.
  if (!t || !t->bytes || len <= 0 || FAILED(sample->GetPointer(&p)) || !p) return;
  if (len > sample->GetSize()) len = sample->GetSize();
  if ((int64_t)received_ + len > t->capacity) {
    // With 100,000 bytes received, 8,192 arriving and a capacity of 104,000, the new buffer has
    // 173,728 bytes. The 64-bit sum lets the limit test below see a size past int32.
    const int64_t want = (int64_t)received_ + len + 65536;
    uint8_t* grown = want <= 0x7FFFFFFF ? AllocateDxOutputBytes((int32_t)want) : nullptr;
    if (grown) {
      std::memcpy(grown, t->bytes, (size_t)received_);
      FreeDxOutputBytes(t->bytes);
      // Growth replaces the pointer in the shared structure, so a pointer read from it earlier is
      // stale afterwards.
      t->bytes = grown;
      t->capacity = (int32_t)want;
    } else {
      // With capacity 4,096 and 4,000 received, a 200-byte sample keeps 96 bytes and the mark is
      // 4,096. A total of 0 is marked as 1, because 0 means no overflow.
      len = t->capacity - received_;
      t->overflowMark = received_ + (int32_t)len > 0 ? received_ + (int32_t)len : 1;
      if (len <= 0) return;
    }
  }
  std::memcpy(t->bytes + received_, p, (size_t)len);
  received_ += (int32_t)len;
}
