// Draws the setup's bitmaps at build time (host program):
//   button.bmp   the message-box button, 24-bit, 80 x 24 (resource "JOQ_Btn_Bit")
//   TITLE.BMP    the title banner, 24-bit Windows header
//   BACK.BMP     the background tile, 8-bit Windows header with a palette
//   MSGBACK.BMP  the dialog background tile, 4-bit OS/2 core header
// Usage: make_setup_bitmaps OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb { std::uint8_t r, g, b; };

void Put16(std::vector<std::uint8_t>& v, unsigned x) { v.push_back(x & 0xFF); v.push_back((x >> 8) & 0xFF); }
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) { Put16(v, x & 0xFFFF); Put16(v, x >> 16); }

// Writes a bottom-up bitmap; `index` gives a palette index (bits <= 8) and
// `colour` a colour (24 bits) for each pixel, row 0 the top.
template <typename Pixel>
bool WriteBmp(const std::string& path, int width, int height, int bits, bool core,
              const std::vector<Rgb>& palette, Pixel pixel) {
  const int stride = ((width * bits + 31) / 32) * 4;
  const int entryBytes = core ? 3 : 4;
  const std::uint32_t header = core ? 12 : 40;
  const std::uint32_t offset = 14 + header + static_cast<std::uint32_t>(palette.size() * entryBytes);
  const std::uint32_t size = offset + static_cast<std::uint32_t>(stride * height);
  std::vector<std::uint8_t> v;
  v.push_back('B'); v.push_back('M');
  Put32(v, size); Put32(v, 0); Put32(v, offset);
  Put32(v, header);
  if (core) {
    Put16(v, width); Put16(v, height); Put16(v, 1); Put16(v, bits);
  } else {
    Put32(v, width); Put32(v, height); Put16(v, 1); Put16(v, bits);
    Put32(v, 0); Put32(v, stride * height); Put32(v, 2835); Put32(v, 2835);
    Put32(v, static_cast<std::uint32_t>(palette.size())); Put32(v, 0);
  }
  for (const Rgb& c : palette) {
    v.push_back(c.b); v.push_back(c.g); v.push_back(c.r);
    if (!core) v.push_back(0);
  }
  for (int row = height - 1; row >= 0; --row) {
    std::vector<std::uint8_t> line(stride, 0);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = pixel(x, row);
      if (bits == 24) {
        line[x * 3] = p & 0xFF; line[x * 3 + 1] = (p >> 8) & 0xFF; line[x * 3 + 2] = (p >> 16) & 0xFF;
      } else if (bits == 8) {
        line[x] = static_cast<std::uint8_t>(p);
      } else if (bits == 4) {
        line[x / 2] |= static_cast<std::uint8_t>((p & 0xF) << ((x & 1) ? 0 : 4));
      }
    }
    v.insert(v.end(), line.begin(), line.end());
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(v.data(), 1, v.size(), f) == v.size();
  return std::fclose(f) == 0 && ok;
}

std::uint32_t Bgr(int r, int g, int b) {
  auto clamp = [](int x) { return static_cast<std::uint32_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_setup_bitmaps OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  bool ok = true;

  // Button: a raised grey face with a light top-left and dark bottom-right edge.
  ok &= WriteBmp(out + "button.bmp", 80, 24, 24, false, {}, [](int x, int y) {
    if (x == 0 || y == 0) return Bgr(255, 255, 255);
    if (x == 79 || y == 23) return Bgr(64, 64, 64);
    if (x == 78 || y == 22) return Bgr(128, 128, 128);
    int shade = 212 - y;
    return Bgr(shade, shade, shade + 8);
  });

  // Title banner: a deep blue band with a row of level-meter bars.
  ok &= WriteBmp(out + "TITLE.BMP", 480, 96, 24, false, {}, [](int x, int y) {
    const int bar = x / 12, inBar = x % 12;
    const int level = 20 + static_cast<int>(56 * (0.5 + 0.5 * std::sin(bar * 0.45)));
    if (inBar >= 2 && inBar <= 9 && y >= 88 - level && y < 88 && bar >= 2 && bar < 38) {
      const int t = 88 - y;
      return t > 60 ? Bgr(230, 60, 40) : t > 45 ? Bgr(240, 200, 40) : Bgr(60, 200, 90);
    }
    const int edge = y < 3 || y > 92 ? 40 : 0;
    return Bgr(20 + edge, 30 + edge, 90 + y / 2 + edge);
  });

  // Background tile: 8-bit, a dark diagonal weave.
  std::vector<Rgb> dark;
  for (int i = 0; i < 16; ++i)
    dark.push_back(Rgb{static_cast<std::uint8_t>(10 + i * 2), static_cast<std::uint8_t>(16 + i * 3),
                       static_cast<std::uint8_t>(40 + i * 6)});
  ok &= WriteBmp(out + "BACK.BMP", 64, 64, 8, false, dark, [](int x, int y) {
    return static_cast<std::uint32_t>(((x + y) / 4 + (x - y + 64) / 8) % 16);
  });

  // Dialog background tile: 4-bit OS/2 header, a light ruled paper.
  std::vector<Rgb> light;
  for (int i = 0; i < 16; ++i)
    light.push_back(Rgb{static_cast<std::uint8_t>(250 - i * 3), static_cast<std::uint8_t>(250 - i * 2),
                        static_cast<std::uint8_t>(245 - i)});
  ok &= WriteBmp(out + "MSGBACK.BMP", 32, 32, 4, true, light, [](int x, int y) {
    return static_cast<std::uint32_t>(y % 16 == 15 ? 6 : (x + y) % 32 == 0 ? 3 : 0);
  });

  if (!ok) {
    std::fprintf(stderr, "make_setup_bitmaps: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
