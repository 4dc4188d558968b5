// The DirectShow filter framework of the DirectX host's own filters (see
// dx_base_classes.h): reference counts, filter states, pin enumeration,
// connection with media-type negotiation, allocator agreement and sample
// delivery.
#include "plugins/dx_base_classes.h"
#include <cstring>
#include <cwchar>
#include <new>

// ---------------------------------------------------------------------------
// Media types

void DxFreeMediaType(AM_MEDIA_TYPE* type) {
  // Frees what the type refers to but not the structure, which may be a local or a member. The
  // clearing at the end makes a second call harmless.
  if (!type) return;
  if (type->pbFormat) CoTaskMemFree(type->pbFormat);
  if (type->pUnk) type->pUnk->Release();
  std::memset(type, 0, sizeof *type);
}

// For structures that were allocated themselves, such as those from DxCreateMediaType or an
// enumerator's Next.
void DxDeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  DxFreeMediaType(type);
  CoTaskMemFree(type);
}

// Makes a deep copy. The old content of `to` is overwritten without being freed, so a type in use
// must go through DxFreeMediaType first, as the pins do.
HRESULT DxCopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE* from) {
  *to = *from;
  // Cleared so that the copy never points at the source's block, which would then be freed twice.
  to->pbFormat = nullptr;
  if (from->cbFormat && from->pbFormat) {
    to->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from->cbFormat));
    if (!to->pbFormat) {
      to->cbFormat = 0;
      // No reference has been taken yet, so the pointer must not stay for DxFreeMediaType to
      // release.
      to->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(to->pbFormat, from->pbFormat, from->cbFormat);
  } else {
    // A size without a block, or a block without a size, becomes an empty format.
    to->cbFormat = 0;
  }
  if (to->pUnk) to->pUnk->AddRef();
  return S_OK;
}

// Returns null when either allocation fails. The caller owns the result and frees it with
// DxDeleteMediaType.
AM_MEDIA_TYPE* DxCreateMediaType(const AM_MEDIA_TYPE* from) {
  auto* t = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!t) return nullptr;
  if (FAILED(DxCopyMediaType(t, from))) {
    CoTaskMemFree(t);
    return nullptr;
  }
  return t;
}

HRESULT DxAudioMediaType(const WAVEFORMATEX* format, AM_MEDIA_TYPE* type) {
  // Cleared before the first check, so that a caller can free the type after any failure. Earlier
  // content is not released.
  std::memset(type, 0, sizeof *type);
  if (!format) return E_UNEXPECTED;
  // The extra bytes follow the fixed part: cbSize 0 gives 18 bytes, cbSize 22 gives 40.
  const ULONG bytes = sizeof(WAVEFORMATEX) + format->cbSize;
  type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
  if (!type->pbFormat) return E_OUTOFMEMORY;
  std::memcpy(type->pbFormat, format, bytes);
  type->cbFormat = bytes;
  type->majortype = MEDIATYPE_Audio;
  type->subtype = MEDIASUBTYPE_PCM;
  type->formattype = FORMAT_WaveFormatEx;
  type->bFixedSizeSamples = TRUE;
  // One sample is one frame over all channels, 4 bytes for 16-bit stereo.
  type->lSampleSize = format->nBlockAlign;
  return S_OK;
}

const WAVEFORMATEX* DxWaveFormatOf(const AM_MEDIA_TYPE* type) {
  // 18 is the size of WAVEFORMATEX, so a shorter block is refused before its fields can be read.
  // The result points into the type and lives no longer than its format block.
  if (!type || type->formattype != FORMAT_WaveFormatEx || !type->pbFormat || type->cbFormat < 18) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
}

namespace {

// A type matches a partly given one on every GUID the partial one names.
bool MatchesPartialType(const AM_MEDIA_TYPE* type, const AM_MEDIA_TYPE* partial) {
  // No partial type means no restriction.
  if (!partial) return true;
  if (partial->majortype != GUID_NULL && partial->majortype != type->majortype) return false;
  if (partial->subtype != GUID_NULL && partial->subtype != type->subtype) return false;
  if (partial->formattype != GUID_NULL && partial->formattype != type->formattype) return false;
  return true;
}

bool FullySpecified(const AM_MEDIA_TYPE* type) {
  // The subtype is not required: a type with major and format type but no subtype is tried
  // directly by Connect and not used as a filter.
  return type && type->majortype != GUID_NULL && type->formattype != GUID_NULL;
}

// Cuts a name that is too long and always ends it: with a size of 128 at most 127 characters are
// copied. A null source gives an empty name.
void CopyName(WCHAR* to, size_t size, LPCWSTR from) {
  size_t i = 0;
  if (from)
    for (; i + 1 < size && from[i]; i++) to[i] = from[i];
  to[i] = 0;
}

// Enumerators. Each keeps a reference to what it walks.
class PinEnumerator : public IEnumPins, public DxUnknown {
 public:
  // The reference keeps the filter alive while a client holds the enumerator. The position is a
  // parameter so that Clone can continue from the same place.
  PinEnumerator(DxBaseFilter* filter, int position) : filter_(filter), position_(position) { filter_->AddRef(); }
  ~PinEnumerator() override { filter_->Release(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumPins) {
      *out = static_cast<IEnumPins*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
    // Without `fetched` the caller could not tell how many of several pins arrived, so it may be
    // null only for a single one.
    if (!pins || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count) {
      // The filter is asked at each step and no list is kept, so the walk follows the pin count of
      // the moment.
      DxBasePin* p = position_ < filter_->GetPinCount() ? filter_->GetPin(position_) : nullptr;
      if (!p) break;
      position_++;
      pins[n] = p;
      // Each pin handed out carries a reference that the caller releases.
      p->AddRef();
      n++;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const int left = filter_->GetPinCount() - position_;
    // With 3 pins and position 1, Skip(2) ends at 3 with S_OK, while Skip(3) also ends at 3 but
    // returns S_FALSE.
    if ((int)count > left) {
      position_ = filter_->GetPinCount();
      return S_FALSE;
    }
    position_ += (int)count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumPins** out) override {
    if (!out) return E_POINTER;
    auto* e = new (std::nothrow) PinEnumerator(filter_, position_);
    if (!e) return E_OUTOFMEMORY;
    // This reference belongs to the caller.
    e->AddRef();
    *out = e;
    return S_OK;
  }

 private:
  DxBaseFilter* filter_;
  int position_;
};

// Walks a pin's types by index, asking the pin to build each one. No count is known, so the first
// answer other than S_OK is the end of the list.
class TypeEnumerator : public IEnumMediaTypes, public DxUnknown {
 public:
  TypeEnumerator(DxBasePin* pin, int position) : pin_(pin), position_(position) { pin_->AddRef(); }
  ~TypeEnumerator() override { pin_->Release(); }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes) {
      *out = static_cast<IEnumMediaTypes*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (!types || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count) {
      AM_MEDIA_TYPE t = {};
      if (pin_->GetMediaType(position_, &t) != S_OK) {
        // Freed after a refusal too, as the pin may have filled part of the type by then.
        DxFreeMediaType(&t);
        break;
      }
      position_++;
      auto* out = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
      if (!out) {
        // The type has not been handed out, so its format block still belongs to this method.
        DxFreeMediaType(&t);
        break;
      }
      *out = t;   // takes over the format block
      types[n++] = out;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Each type has to be built and freed again, because only asking for it tells whether the
    // index exists.
    for (ULONG i = 0; i < count; i++) {
      AM_MEDIA_TYPE t = {};
      const HRESULT hr = pin_->GetMediaType(position_, &t);
      DxFreeMediaType(&t);
      if (hr != S_OK) return S_FALSE;
      position_++;
    }
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumMediaTypes** out) override {
    if (!out) return E_POINTER;
    auto* e = new (std::nothrow) TypeEnumerator(pin_, position_);
    if (!e) return E_OUTOFMEMORY;
    e->AddRef();
    *out = e;
    return S_OK;
  }

 private:
  DxBasePin* pin_;
  int position_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Filter

DxBaseFilter::DxBaseFilter(CRITICAL_SECTION* lock, REFCLSID classId) : lock_(lock), classId_(classId) {}

// Only the clock is released; the graph pointer was stored without a reference.
DxBaseFilter::~DxBaseFilter() {
  if (clock_) clock_->Release();
}

STDMETHODIMP DxBaseFilter::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The other three interfaces are bases of IBaseFilter, so one pointer serves them all.
  if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter) {
    *out = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  // Lets a derived filter add interfaces without repeating the common ones; the default refuses
  // and clears the pointer.
  return QueryOtherInterface(iid, out);
}

HRESULT DxBaseFilter::QueryOtherInterface(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP DxBaseFilter::GetClassID(CLSID* classId) {
  if (!classId) return E_POINTER;
  *classId = classId_;
  return S_OK;
}

STDMETHODIMP DxBaseFilter::Stop() {
  DxAutoLock hold(lock_);
  HRESULT result = S_OK;
  // A filter that is stopped already does not deactivate its pins a second time.
  if (state_ != State_Stopped)
    for (int i = 0; i < GetPinCount(); i++) {
      DxBasePin* p = GetPin(i);
      if (p && p->IsConnected()) {
        const HRESULT hr = p->Inactive();
        // The first failure is reported, but the loop goes on so that every connected pin is
        // deactivated, and the filter counts as stopped in any case.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  state_ = State_Stopped;
  return result;
}

STDMETHODIMP DxBaseFilter::Pause() {
  DxAutoLock hold(lock_);
  // Pins are activated only on the way out of the stopped state. Coming from running, their
  // allocators are committed already and only the state changes.
  if (state_ == State_Stopped)
    for (int i = 0; i < GetPinCount(); i++) {
      DxBasePin* p = GetPin(i);
      if (p && p->IsConnected()) {
        const HRESULT hr = p->Active();
        if (FAILED(hr)) return hr;
      }
    }
  state_ = State_Paused;
  return S_OK;
}

STDMETHODIMP DxBaseFilter::Run(REFERENCE_TIME start) {
  DxAutoLock hold(lock_);
  // A stopped filter passes through Pause so that its pins become active. Pause enters the same
  // lock again, which a critical section allows on the owning thread.
  if (state_ == State_Stopped) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  start_ = start;
  state_ = State_Running;
  return S_OK;
}

// The timeout is not used, since Stop, Pause and Run finish their state change before they return.
STDMETHODIMP DxBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = state_;
  return S_OK;
}

STDMETHODIMP DxBaseFilter::SetSyncSource(IReferenceClock* clock) {
  DxAutoLock hold(lock_);
  // Referenced before the old clock is released, so that setting the same clock again cannot
  // destroy it in between.
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

STDMETHODIMP DxBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  DxAutoLock hold(lock_);
  if (clock_) clock_->AddRef();
  *clock = clock_;
  return S_OK;
}

STDMETHODIMP DxBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  auto* e = new (std::nothrow) PinEnumerator(this, 0);
  if (!e) return E_OUTOFMEMORY;
  // The caller receives this reference and releases the enumerator with it.
  e->AddRef();
  *pins = e;
  return S_OK;
}

STDMETHODIMP DxBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  for (int i = 0; i < GetPinCount(); i++) {
    DxBasePin* p = GetPin(i);
    LPWSTR name = nullptr;
    if (p && SUCCEEDED(p->QueryId(&name))) {
      const bool same = std::wcscmp(name, id) == 0;
      // QueryId allocates the string for its caller, so it is freed whether or not it matches.
      CoTaskMemFree(name);
      if (same) {
        p->AddRef();
        *pin = p;
        return S_OK;
      }
    }
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP DxBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CopyName(info->achName, MAX_FILTER_NAME, name_);
  info->pGraph = graph_;
  // The caller has to release pGraph when it is not null.
  if (graph_) graph_->AddRef();
  return S_OK;
}

STDMETHODIMP DxBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  DxAutoLock hold(lock_);
  // Kept without a reference: the graph holds its filters, and a reference back would keep both
  // alive for ever. A null graph means the filter leaves, and its name is cleared too.
  graph_ = graph;
  CopyName(name_, MAX_FILTER_NAME, graph ? name : nullptr);
  return S_OK;
}

STDMETHODIMP DxBaseFilter::QueryVendorInfo(LPWSTR* info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Pin

DxBasePin::DxBasePin(DxBaseFilter* filter, CRITICAL_SECTION* lock, LPCWSTR name, PIN_DIRECTION direction)
    : filter_(filter), lock_(lock), direction_(direction) {
  CopyName(name_, MAX_PIN_NAME, name);
}

DxBasePin::~DxBasePin() {
  // The pin still holds a reference to its partner when it is destroyed while connected.
  if (connected_) connected_->Release();
  DxFreeMediaType(&type_);
}

STDMETHODIMP DxBasePin::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Each interface needs its own cast, because the bases lie at different addresses within the
  // object. The success cases share the AddRef below.
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *out = static_cast<IPin*>(this);
  } else if (iid == IID_IQualityControl) {
    *out = static_cast<IQualityControl*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Runs the connecting side of one attempt with one type: check the pin, check the type, record the
// connection, ask the other pin, then complete. Each failure undoes what was done so far, so the
// next type starts from an unconnected pin. The caller holds the lock and has made sure that the
// pin is free and the filter stopped.
HRESULT DxBasePin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  // S_FALSE is a refusal as well, so only S_OK passes. It is turned into a failure code, because
  // callers test with SUCCEEDED.
  if (hr != S_OK) {
    BreakConnect();
    return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
  }
  // Recorded before ReceiveConnection, so that this pin already answers ConnectedTo and
  // ConnectionMediaType with the new connection if the other side asks during the call.
  connected_ = receivePin;
  connected_->AddRef();
  DxFreeMediaType(&type_);
  hr = DxCopyMediaType(&type_, type);
  if (SUCCEEDED(hr)) {
    hr = receivePin->ReceiveConnection(this, type);
    if (SUCCEEDED(hr)) {
      hr = CompleteConnect(receivePin);
      if (SUCCEEDED(hr)) return S_OK;
      // The other pin has accepted by now and would go on believing it is connected.
      receivePin->Disconnect();
    }
  }
  connected_->Release();
  connected_ = nullptr;
  DxFreeMediaType(&type_);
  BreakConnect();
  return hr;
}

HRESULT DxBasePin::TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types) {
  // Ordinary refusals of a type do not replace this value; any other failure does, so the caller
  // learns the more telling reason.
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  types->Reset();
  for (;;) {
    AM_MEDIA_TYPE* t = nullptr;
    ULONG got = 0;
    // Types are fetched one at a time, and each must be deleted after its attempt, whatever the
    // outcome.
    if (types->Next(1, &t, &got) != S_OK || got != 1 || !t) break;
    HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
    if (MatchesPartialType(t, partial)) hr = AttemptConnection(receivePin, t);
    DxDeleteMediaType(t);
    if (SUCCEEDED(hr)) return S_OK;
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED) last = hr;
  }
  return last;
}

STDMETHODIMP DxBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  DxAutoLock hold(lock_);
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  // Connections change only while the filter is stopped, since streaming uses the connected pin
  // and the allocator.
  if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
  // A complete type is the caller's final word: it is tried alone, without falling back on the
  // lists.
  if (FullySpecified(type)) return AttemptConnection(receivePin, type);
  // The types the receiving pin proposes first, then the pin's own.
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  IEnumMediaTypes* theirs = nullptr;
  if (SUCCEEDED(receivePin->EnumMediaTypes(&theirs)) && theirs) {
    const HRESULT hr = TryMediaTypes(receivePin, type, theirs);
    theirs->Release();
    if (SUCCEEDED(hr)) return S_OK;
    result = hr;
  }
  IEnumMediaTypes* ours = nullptr;
  if (SUCCEEDED(EnumMediaTypes(&ours)) && ours) {
    const HRESULT hr = TryMediaTypes(receivePin, type, ours);
    ours->Release();
    if (SUCCEEDED(hr)) return S_OK;
    // The second round replaces the first one's result only when it has something more specific to
    // say than that no type fitted.
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES) result = hr;
  }
  return result;
}

// The receiving half of AttemptConnection, run on the partner pin. It applies the same checks and
// keeps its own reference and its own copy of the type, so the two pins can be taken apart
// separately.
STDMETHODIMP DxBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  DxAutoLock hold(lock_);
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  if (CheckMediaType(type) != S_OK) {
    BreakConnect();
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = connector;
  connected_->AddRef();
  DxFreeMediaType(&type_);
  hr = DxCopyMediaType(&type_, type);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (SUCCEEDED(hr)) return S_OK;
  // CompleteConnect or the copy failed: the pin must be free again, or the next type offered would
  // meet VFW_E_ALREADY_CONNECTED.
  connected_->Release();
  connected_ = nullptr;
  DxFreeMediaType(&type_);
  BreakConnect();
  return hr;
}

STDMETHODIMP DxBasePin::Disconnect() {
  DxAutoLock hold(lock_);
  if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
  // Not an error: there was simply nothing to disconnect.
  if (!connected_) return S_FALSE;
  // Runs while connected_ is still set, so a derived pin can still reach its partner during its
  // clean-up.
  BreakConnect();
  connected_->Release();
  connected_ = nullptr;
  DxFreeMediaType(&type_);
  return S_OK;
}

STDMETHODIMP DxBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  DxAutoLock hold(lock_);
  *pin = connected_;
  if (!connected_) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

STDMETHODIMP DxBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  DxAutoLock hold(lock_);
  if (!connected_) {
    // Cleared so that the caller may free the type after the error too.
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return DxCopyMediaType(type, &type_);
}

STDMETHODIMP DxBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = filter_;
  // The caller must release pFilter.
  filter_->AddRef();
  info->dir = direction_;
  CopyName(info->achName, MAX_PIN_NAME, name_);
  return S_OK;
}

STDMETHODIMP DxBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

STDMETHODIMP DxBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  // The ending zero is counted: a name of 5 characters takes 6 * 2 = 12 bytes. The caller frees
  // the block with CoTaskMemFree, as FindPin does.
  const size_t bytes = (std::wcslen(name_) + 1) * sizeof(WCHAR);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, name_, bytes);
  return S_OK;
}

STDMETHODIMP DxBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  // Every kind of refusal, error codes included, becomes S_FALSE.
  return CheckMediaType(type) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP DxBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  auto* e = new (std::nothrow) TypeEnumerator(this, 0);
  if (!e) return E_OUTOFMEMORY;
  e->AddRef();
  *types = e;
  return S_OK;
}

STDMETHODIMP DxBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
STDMETHODIMP DxBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP DxBasePin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

STDMETHODIMP DxBasePin::EndFlush() {
  flushing_ = false;
  return S_OK;
}

STDMETHODIMP DxBasePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }
STDMETHODIMP DxBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

STDMETHODIMP DxBasePin::SetSink(IQualityControl* sink) {
  qualitySink_ = sink;   // not referenced, as the interface says
  return S_OK;
}

// ---------------------------------------------------------------------------
// Output pin

DxBaseOutputPin::DxBaseOutputPin(DxBaseFilter* filter, CRITICAL_SECTION* lock, LPCWSTR name)
    : DxBasePin(filter, lock, name, PINDIR_OUTPUT) {}

// Needed here because the base destructor can no longer reach this class's BreakConnect.
DxBaseOutputPin::~DxBaseOutputPin() { BreakConnect(); }

HRESULT DxBaseOutputPin::CheckConnect(IPin* pin) {
  // Connect may try several types in a row, each starting here, so an interface kept from an
  // earlier attempt is released first.
  if (inputPin_) inputPin_->Release();
  inputPin_ = nullptr;
  void* p = nullptr;
  if (FAILED(pin->QueryInterface(IID_IMemInputPin, &p)) || !p) return E_NOINTERFACE;
  // The reference from QueryInterface is kept until BreakConnect.
  inputPin_ = static_cast<IMemInputPin*>(p);
  return S_OK;
}

// Agreeing on an allocator is the last step of a connection; if it fails, AttemptConnection takes
// the connection back.
HRESULT DxBaseOutputPin::CompleteConnect(IPin*) { return inputPin_ ? DecideAllocator(inputPin_) : E_UNEXPECTED; }

void DxBaseOutputPin::BreakConnect() {
  if (allocator_) {
    // Decommitted before the release, so that a thread waiting in GetBuffer returns and no new
    // buffer is given out.
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  if (inputPin_) {
    inputPin_->Release();
    inputPin_ = nullptr;
  }
}

// The receiving pin's allocator when it offers one and takes the request,
// else a memory allocator of the platform's.
HRESULT DxBaseOutputPin::DecideAllocator(IMemInputPin* pin) {
  ALLOCATOR_PROPERTIES needs = {};
  // The result is ignored: a pin without requirements, such as DxBaseInputPin with its E_NOTIMPL,
  // leaves the zeros in place.
  pin->GetAllocatorRequirements(&needs);
  // An alignment of 0 is not a usable request; 1 means no restriction.
  if (needs.cbAlign == 0) needs.cbAlign = 1;
  IMemAllocator* a = nullptr;
  HRESULT hr = pin->GetAllocator(&a);
  if (SUCCEEDED(hr) && a) {
    // DecideBufferSize may change its argument, so it works on a copy and the second try below
    // starts from the pin's own needs again.
    ALLOCATOR_PROPERTIES request = needs;
    hr = DecideBufferSize(a, &request);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(a, FALSE);
    if (SUCCEEDED(hr)) {
      // The reference obtained from GetAllocator passes to the member, and BreakConnect releases
      // it.
      allocator_ = a;
      return S_OK;
    }
    // The receiver's allocator was refused by one of the two steps, so it is given back before the
    // platform's is tried.
    a->Release();
    a = nullptr;
  }
  void* p = nullptr;
  hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, &p);
  if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_FAIL;
  a = static_cast<IMemAllocator*>(p);
  ALLOCATOR_PROPERTIES request = needs;
  hr = DecideBufferSize(a, &request);
  // The receiver must agree to this allocator too; if it does not, there is nothing left to try
  // and the connection fails.
  if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(a, FALSE);
  if (FAILED(hr)) {
    a->Release();
    return hr;
  }
  allocator_ = a;
  return S_OK;
}

// Called by Pause for a connected pin: without an allocator no buffers could be delivered, so the
// start fails here.
HRESULT DxBaseOutputPin::Active() { return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR; }
// A missing allocator is no error when stopping.
HRESULT DxBaseOutputPin::Inactive() { return allocator_ ? allocator_->Decommit() : S_OK; }

HRESULT DxBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                           DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->GetBuffer(sample, start, stop, flags);
}

HRESULT DxBaseOutputPin::Deliver(IMediaSample* sample) {
  if (!inputPin_) return VFW_E_NOT_CONNECTED;
  // The caller keeps its reference to the sample and releases it after the call.
  return inputPin_->Receive(sample);
}

// Samples travel through inputPin_, while the end of the stream, flushes and segments go to the
// connected pin's IPin interface.
HRESULT DxBaseOutputPin::DeliverEndOfStream() { return connected_ ? connected_->EndOfStream() : VFW_E_NOT_CONNECTED; }
HRESULT DxBaseOutputPin::DeliverBeginFlush() { return connected_ ? connected_->BeginFlush() : VFW_E_NOT_CONNECTED; }
HRESULT DxBaseOutputPin::DeliverEndFlush() { return connected_ ? connected_->EndFlush() : VFW_E_NOT_CONNECTED; }
HRESULT DxBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return connected_ ? connected_->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ---------------------------------------------------------------------------
// Input pin

DxBaseInputPin::DxBaseInputPin(DxBaseFilter* filter, CRITICAL_SECTION* lock, LPCWSTR name)
    : DxBasePin(filter, lock, name, PINDIR_INPUT) {}

DxBaseInputPin::~DxBaseInputPin() { BreakConnect(); }

STDMETHODIMP DxBaseInputPin::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Only the memory input interface is added; everything else is left to the base pin.
  if (iid == IID_IMemInputPin) {
    *out = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return DxBasePin::QueryInterface(iid, out);
}

STDMETHODIMP DxBaseInputPin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

STDMETHODIMP DxBaseInputPin::EndFlush() {
  flushing_ = false;
  return S_OK;
}

STDMETHODIMP DxBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  DxAutoLock hold(lock_);
  // Created on the first request and then kept, so later calls return the same allocator until
  // NotifyAllocator or BreakConnect replaces or drops it.
  if (!allocator_) {
    void* p = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, &p);
    if (FAILED(hr) || !p) {
      *allocator = nullptr;
      return FAILED(hr) ? hr : E_FAIL;
    }
    allocator_ = static_cast<IMemAllocator*>(p);
  }
  // One reference stays with the pin and this one goes to the caller.
  allocator_->AddRef();
  *allocator = allocator_;
  return S_OK;
}

STDMETHODIMP DxBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  DxAutoLock hold(lock_);
  // Taken before the old one is released, because the output pin usually passes back the very
  // allocator it got from GetAllocator.
  allocator->AddRef();
  if (allocator_) allocator_->Release();
  allocator_ = allocator;
  readOnly_ = readOnly != FALSE;
  return S_OK;
}

STDMETHODIMP DxBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// Gives the common answer on whether samples are welcome: an error while the filter is stopped,
// S_FALSE during a flush and S_OK otherwise. It does nothing with the data.
STDMETHODIMP DxBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (filter_->IsStopped()) return VFW_E_WRONG_STATE;
  if (flushing_) return S_FALSE;
  return S_OK;
}

STDMETHODIMP DxBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    // S_FALSE ends the batch as well. If the third of four samples is refused, `processed` is 2
    // and the result is that of the third.
    if (hr != S_OK) break;
    (*processed)++;
  }
  return hr;
}

void DxBaseInputPin::BreakConnect() {
  if (allocator_) {
    // Released without a decommit, which the output pin does in its own BreakConnect.
    allocator_->Release();
    allocator_ = nullptr;
  }
}

HRESULT DxBaseInputPin::Inactive() {
  // A flush left open must not make Receive refuse samples after the next start.
  flushing_ = false;
  return S_OK;
}
