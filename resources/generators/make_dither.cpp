// Host tool run at build time: writes the dither data file KelvarionData.dat
// into the folder given as its argument. Layout (little-endian):
//   offset  size     field
//   0       64 x 8   directory: {int32 offset, int32 length in bytes} per
//                    entry; entry t - 1 is dither type t (1-3); the other
//                    entries hold offset -1 (no table)
//   512     3 x N    the three tables of N bytes: int16 samples in units of
//                    the output's least significant bit
// Type 1 is triangular (TPDF) noise, r[n] - s[n] of two independent
// uniform {0, 1} sequences; type 2 the first difference r[n] - r[n-1] (the
// same triangular distribution, tilted toward high frequencies); type 3 the
// second difference r[n] - 2 r[n-1] + r[n-2] (more so). The sequences come
// from a fixed-seed generator, so every build writes the same file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSamples = 65536;   // the largest table the program takes
constexpr uint32_t kDirectoryBytes = 512;

uint32_t state = 0x9E3779B9u;
int Bit() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return (int)(state >> 31);
}

void Put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)((uint32_t)v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dither OUTPUT_FOLDER\n");
    return 2;
  }
  std::vector<int16_t> tables[3];
  int r1 = 0, r2 = 0;
  for (uint32_t n = 0; n < kSamples; n++) {
    const int r = Bit(), s = Bit();
    tables[0].push_back((int16_t)(r - s));
    tables[1].push_back((int16_t)(r - r1));
    tables[2].push_back((int16_t)(r - 2 * r1 + r2));
    r2 = r1;
    r1 = r;
  }
  const uint32_t tableBytes = kSamples * 2;
  std::vector<uint8_t> file(kDirectoryBytes + 3 * tableBytes, 0);
  for (int e = 0; e < 64; e++) {
    Put32(file, 8 * e, e < 3 ? (int32_t)(kDirectoryBytes + e * tableBytes) : -1);
    Put32(file, 8 * e + 4, e < 3 ? (int32_t)tableBytes : 0);
  }
  for (int t = 0; t < 3; t++)
    for (uint32_t n = 0; n < kSamples; n++) {
      const uint16_t v = (uint16_t)tables[t][n];
      file[kDirectoryBytes + t * tableBytes + 2 * n] = (uint8_t)v;
      file[kDirectoryBytes + t * tableBytes + 2 * n + 1] = (uint8_t)(v >> 8);
    }
  const std::string path = std::string(argv[1]) + "/KelvarionData.dat";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_dither: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
