/*
 * Turns an OldList into the bytes of a keyword-block edit list: Bytes goes through the blocks in
 * order, and OldListWriter appends them to one string as 32-bit words, eight-byte keywords and
 * fixed text fields. Region, track and mix lists end with a record of 0xFF bytes, which their
 * counts include. The vectors entries, mixes, offsets and mutes need at least as many elements as
 * tracks says.
 */
#include "tests/support/old_edit_list.h"
#include <cstdio>
#include <cstring>

namespace {

// The older list, block by block.
struct OldListWriter {
  std::string b;
  void Word(int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
  void Keyword(const std::string& k) {
    std::string field(8, ' ');
    field.replace(0, k.size(), k);
    // The eighth byte is 0 whatever the length, so a keyword has room for seven characters: SRATE
    // is followed by two spaces and a 0.
    field[7] = 0;
    b += field;
  }
  void Text(const std::string& t, size_t field) {
    std::string f(field, 0);
    f.replace(0, t.size() < field ? t.size() : field, t.substr(0, field));
    b += f;
  }
};

}  // namespace

std::string OldList::Bytes() const {
  OldListWriter w;
  w.Text(magic, 16);
  w.Keyword("SRATE");
  w.Word(rate);
  w.Keyword("SMPTE");
  w.Text("", 16);
  w.Keyword("FILES");
  w.Word(static_cast<int32_t>(files.size()));
  w.Word(fileRecordBytes);
  for (const std::string& f : files) w.Text(f, fileRecordBytes);
  w.Keyword("REGIONS");
  w.Word(static_cast<int32_t>(regions.size()) + 1);
  w.Word(regionRecordBytes);
  w.Word(0);
  for (const OldRegion& r : regions) {
    // Laid out at full size, then cut to the record size the list gives.
    std::string record(regionRecordBytes < 112 ? 112 : regionRecordBytes, 0);
    record.replace(0, r.name.size(), r.name);
    // A negative first takes the place of the name's first four bytes.
    if (r.first < 0) std::memcpy(&record[0], &r.first, 4);
    std::memcpy(&record[100], &r.start, 4);
    std::memcpy(&record[104], &r.end, 4);
    std::memcpy(&record[108], &r.file, 4);
    // With a record size of 104 the start at offset 100 still fits, while the end and the file are
    // cut off.
    w.b += record.substr(0, regionRecordBytes);
  }
  std::string end(regionRecordBytes, '\xFF');
  w.b += end;
  w.Keyword("MARKERS");
  w.Word(1);
  w.Word(24);
  w.Word(0);
  w.Text("", 24);
  w.Keyword("MAXINFO");
  w.Word(tracks);
  w.Word(inputs);
  w.Word(0);
  w.Word(0);
  char keyword[16];
  for (int k = 0; k < tracks; k++) {
    snprintf(keyword, sizeof keyword, "%s%.2u", trackKeyword.c_str(), k + 1);
    w.Keyword(keyword);
    w.Word(static_cast<int32_t>(entries[k].size()) + 1);
    w.Word(8);
    for (const OldEntry& e : entries[k]) { w.Word(e.region); w.Word(e.position); }
    w.Word(-1);
    w.Word(-1);
  }
  for (int k = 0; k < tracks; k++) {
    snprintf(keyword, sizeof keyword, "MIX%.2u", k + 1);
    w.Keyword(keyword);
    w.Word(static_cast<int32_t>(mixes[k].size()) + 1);
    w.Word(20);
    for (const OldMix& m : mixes[k]) { w.Word(m.level); w.Word(m.pan); w.Word(m.position); w.Word(m.live); w.Word(m.slope); }
    for (int i = 0; i < 5; i++) w.Word(-1);
  }
  w.Keyword("MXOFFST");
  for (int k = 0; k < tracks; k++) { w.Word(offsets[k].first); w.Word(offsets[k].second); }
  w.Keyword("MIDI");
  w.Text("", 1028);
  w.Keyword("MUTE");
  for (int k = 0; k < tracks; k++) w.Word(mutes[k]);
  return w.b;
}
