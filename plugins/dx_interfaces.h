// Interfaces and identifiers the DirectX host shares with the filters it
// runs: the built-in preset interface some DirectX plug-ins offer, the audio
// media type's identifier as the filter registry names it, and the registry
// text form of a class identifier. The test filter DLL includes this file too.
#pragma once
#include <windows.h>
#include <cstdint>

// {36A22460-0CC9-11D0-8574-00A0C9053912}
constexpr IID kIidDxBuiltInPresets = {0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};
constexpr int kDxPresetNameChars = 256;

// The presets a plug-in brings: how many, the name of preset i (into a
// buffer of kDxPresetNameChars wide characters, NUL-terminated), and select
// preset i.
struct DxBuiltInPresets : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPresetCount(int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPresetName(int32_t index, WCHAR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectPreset(int32_t index) = 0;
};

// The audio major type as the pins' "Types" keys of the filter registry name it.
constexpr char kDxAudioTypeKey[] = "{73647561-0000-0010-8000-00AA00389B71}";
// A class identifier in registry text form: 38 characters and the NUL.
constexpr int kDxClassTextChars = 39;
