// The edit lists of the older editions (the keyword-block format the
// program imports), written block by block for the import tests. A default
// OldList is a Vantu list at 48 kHz of 32 input and 2 output tracks, empty.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t kOldNone = static_cast<int32_t>(0x80000000u);

struct OldRegion { std::string name; int32_t first, start, end, file; };   // first -2: a free record
struct OldEntry { int32_t region, position; };
struct OldMix { int32_t level, pan, position, live, slope; };

struct OldList {
  std::string magic = "VANTU EDL      ";
  int32_t rate = 48000;
  std::vector<std::string> files;
  int32_t fileRecordBytes = 260;
  std::vector<OldRegion> regions;
  int32_t regionRecordBytes = 112;
  int32_t tracks = 34, inputs = 32;
  std::vector<std::vector<OldEntry>> entries = std::vector<std::vector<OldEntry>>(34);
  std::vector<std::vector<OldMix>> mixes = std::vector<std::vector<OldMix>>(34);
  std::vector<std::pair<int32_t, int32_t>> offsets = std::vector<std::pair<int32_t, int32_t>>(34, {0, 0});
  std::vector<int32_t> mutes = std::vector<int32_t>(34, 0);
  std::string trackKeyword = "TRACK";

  std::string Bytes() const;
};
