// The small DirectShow filter framework the DirectX host's own filters stand
// on: a COM object base with its reference count, a filter with its state
// changes and pin enumeration, a pin with connection and media-type
// negotiation, an output pin that agrees an allocator with the pin it feeds
// and delivers samples through it, an input pin that offers an allocator and
// takes samples, and the media-type helpers. Each class leaves to the
// filter built on it only the pins it has, the media types it offers and
// accepts, its buffer needs and what it does with a sample.
//
// Threads: connection, disconnection and state changes come from the thread
// that drives the graph (the user-interface thread); a push runs on the
// thread of the processing pass. Each filter has its own lock (a critical
// section of the filter's, held only inside the filter's and its pins'
// methods, never while the program's shared locks are taken inside).
// Samples are delivered without that lock, as DirectShow expects.
//
// The test filter DLL (tests/programs/test_dx_filter_dll.cpp) is built on the
// same classes, so this file depends on nothing but the platform.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <cstdint>

// A scope that holds a filter's own lock.
class DxAutoLock {
 public:
  explicit DxAutoLock(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~DxAutoLock() { LeaveCriticalSection(lock_); }
  DxAutoLock(const DxAutoLock&) = delete;
  DxAutoLock& operator=(const DxAutoLock&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

// Media types. Each AM_MEDIA_TYPE owns its format block (task memory) and a
// reference to pUnk.
void DxFreeMediaType(AM_MEDIA_TYPE* type);                              // the contents; the record is zeroed
void DxDeleteMediaType(AM_MEDIA_TYPE* type);                            // contents and the task-memory record
HRESULT DxCopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE* from);  // to must be empty; E_OUTOFMEMORY
AM_MEDIA_TYPE* DxCreateMediaType(const AM_MEDIA_TYPE* from);            // a task-memory copy, or null
// An audio type (major type audio, subtype PCM, FORMAT_WaveFormatEx) whose
// format block is a copy of format (18 + cbSize bytes).
HRESULT DxAudioMediaType(const WAVEFORMATEX* format, AM_MEDIA_TYPE* type);
// The wave format of an audio type, or null when the type carries none
// (format type, or a block shorter than 18 bytes).
const WAVEFORMATEX* DxWaveFormatOf(const AM_MEDIA_TYPE* type);

// A COM object's reference count; the object deletes itself at 0. No
// aggregation: every object here is its own controlling unknown.
class DxUnknown {
 public:
  virtual ~DxUnknown() {}
  ULONG AddRefObject() { return (ULONG)InterlockedIncrement(&references_); }
  ULONG ReleaseObject() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return (ULONG)left;
  }

 private:
  LONG references_ = 0;
};

class DxBasePin;

class DxBaseFilter : public IBaseFilter, public DxUnknown {
 public:
  // lock: the filter's own, created and deleted by the derived filter.
  DxBaseFilter(CRITICAL_SECTION* lock, REFCLSID classId);
  ~DxBaseFilter() override;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }
  // IPersist
  STDMETHODIMP GetClassID(CLSID* classId) override;
  // IMediaFilter
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

  // What the filter built on this class has.
  virtual int GetPinCount() = 0;
  virtual DxBasePin* GetPin(int n) = 0;   // null when there is no pin n
  // Interfaces beyond the filter's own; the default has none.
  virtual HRESULT QueryOtherInterface(REFIID iid, void** out);

  bool IsStopped() const { return state_ == State_Stopped; }
  CRITICAL_SECTION* FilterLock() const { return lock_; }
  IFilterGraph* Graph() const { return graph_; }   // not referenced (the graph holds the filter)

 protected:
  CRITICAL_SECTION* lock_;
  CLSID classId_;
  FILTER_STATE state_ = State_Stopped;
  REFERENCE_TIME start_ = 0;
  IReferenceClock* clock_ = nullptr;
  IFilterGraph* graph_ = nullptr;
  WCHAR name_[MAX_FILTER_NAME] = {};
};

class DxBasePin : public IPin, public IQualityControl {
 public:
  DxBasePin(DxBaseFilter* filter, CRITICAL_SECTION* lock, LPCWSTR name, PIN_DIRECTION direction);
  virtual ~DxBasePin();

  // IUnknown: the pin lives and dies with its filter.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }
  // IPin
  STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  // IQualityControl
  STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
  STDMETHODIMP SetSink(IQualityControl* sink) override;

  // The media types of the pin: S_OK when the type is accepted, S_FALSE when
  // not; position 0, 1 ... fills an empty type, VFW_S_NO_MORE_ITEMS after the last.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) = 0;
  // Connection steps: the other pin is usable; the connection is made (type
  // set); the connection is undone.
  virtual HRESULT CheckConnect(IPin* pin) { return S_OK; }
  virtual HRESULT CompleteConnect(IPin* pin) { return S_OK; }
  virtual void BreakConnect() {}
  // State changes of the filter, for a connected pin.
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }

  bool IsConnected() const { return connected_ != nullptr; }
  IPin* ConnectedPin() const { return connected_; }
  const AM_MEDIA_TYPE& MediaType() const { return type_; }
  DxBaseFilter* Filter() const { return filter_; }

 protected:
  HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE* type);
  HRESULT TryMediaTypes(IPin* receivePin, const AM_MEDIA_TYPE* partial, IEnumMediaTypes* types);

  DxBaseFilter* filter_;
  CRITICAL_SECTION* lock_;
  WCHAR name_[MAX_PIN_NAME] = {};
  PIN_DIRECTION direction_;
  IPin* connected_ = nullptr;     // referenced while connected
  AM_MEDIA_TYPE type_ = {};       // the connection's type
  IQualityControl* qualitySink_ = nullptr;
  bool flushing_ = false;
};

class DxBaseOutputPin : public DxBasePin {
 public:
  DxBaseOutputPin(DxBaseFilter* filter, CRITICAL_SECTION* lock, LPCWSTR name);
  ~DxBaseOutputPin() override;

  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

  HRESULT CheckConnect(IPin* pin) override;      // the pin must take samples (IMemInputPin)
  HRESULT CompleteConnect(IPin* pin) override;   // agrees the allocator
  void BreakConnect() override;
  HRESULT Active() override;                     // commits the allocator
  HRESULT Inactive() override;                   // decommits it

  // The buffers this pin needs, asked of the allocator with SetProperties.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

  // A free sample of the allocator (waits while every sample is out).
  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
  HRESULT Deliver(IMediaSample* sample);   // to the connected pin's Receive
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  IMemAllocator* Allocator() const { return allocator_; }

 private:
  HRESULT DecideAllocator(IMemInputPin* pin);

  IMemInputPin* inputPin_ = nullptr;   // the connected pin's sample interface, referenced
  IMemAllocator* allocator_ = nullptr;
};

class DxBaseInputPin : public DxBasePin, public IMemInputPin {
 public:
  DxBaseInputPin(DxBaseFilter* filter, CRITICAL_SECTION* lock, LPCWSTR name);
  ~DxBaseInputPin() override;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  // IMemInputPin
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  // The default checks that the filter streams: S_OK, S_FALSE while
  // flushing, VFW_E_WRONG_STATE while stopped.
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

  void BreakConnect() override;
  HRESULT Inactive() override;

 protected:
  IMemAllocator* allocator_ = nullptr;   // given by NotifyAllocator, referenced
  bool readOnly_ = false;
};
