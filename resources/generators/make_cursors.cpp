// Host tool run at build time: writes the twelve cursors of Ostrevan (.cur)
// and the program icon MainIcon.ico into the folder given as argv[1].
// Each cursor is drawn from a 16 x 16 picture below, doubled to 32 x 32:
// 'X' black, 'o' white, anything else transparent. '@' is a black hot spot,
// '*' a white one. Icon: drawn procedurally in 32 x 32 x 24 bits.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns text pictures and a few drawing formulas into cursor and icon files held wholly in memory
// before they reach the disk. The program walks the picture table, has each entry packed into two
// one-bit masks behind a directory header, and writes the result under the entry's name; the icon
// follows the same path, but its pixels are computed. Integers in both formats pass through the
// same little-endian helpers, which append to a byte vector, so the order of the calls is the file
// layout. The first failed write ends the run with a non-zero exit code.
struct CursorArt { const char* name; const char* rows[16]; };

// Each picture needs 16 rows of 16 characters, blanks included, because the drawing loop indexes
// them without a length check. The name becomes the file name, less its extension.
const CursorArt kCursors[] = {
  {"HVScrollCursor", {
    "       o        ", "      oXo       ", "     oXXXo      ", "    oooXooo     ",
    "  o    X    o   ", " oXo   X   oXo  ", "oXXXXXX@XXXXXXo ", " oXo   X   oXo  ",
    "  o    X    o   ", "    oooXooo     ", "     oXXXo      ", "      oXo       ",
    "       o        ", "                ", "                ", "                "}},
  {"VScrollCursor", {
    "       o        ", "      oXo       ", "     oXXXo      ", "    oXXXXXo     ",
    "      oXo       ", "      oXo       ", "      oXo       ", "      o@o       ",
    "      oXo       ", "      oXo       ", "      oXo       ", "    oXXXXXo     ",
    "     oXXXo      ", "      oXo       ", "       o        ", "                "}},
  {"HScrollCursor", {
    "                ", "                ", "                ", "                ",
    "   o       o    ", "  oXo     oXo   ", " oXXoooooooXXo  ", "oXXXXXX@XXXXXXo ",
    " oXXoooooooXXo  ", "  oXo     oXo   ", "   o       o    ", "                ",
    "                ", "                ", "                ", "                "}},
  {"HandCursor", {
    "     @X         ", "    XooX        ", "    XooX        ", "    XooXXX      ",
    "    XooXooXXX   ", "    XooXooXooXX ", " XX XooXooXooXoX", "XooXXooooooooXoX",
    "XoooXoooooooooX ", " XooooooooooooX ", "  XoooooooooooX ", "  XooooooooooX  ",
    "   XoooooooooX  ", "    XoooooooX   ", "    XXXXXXXXX   ", "                "}},
  {"PlusMinusCursor", {
    "      ooo       ", "      oXo       ", "    oooXooo     ", "    oXX@XXo     ",
    "    oooXooo     ", "      oXo       ", "      ooo       ", "                ",
    "    ooooooo     ", "    oXXXXXo     ", "    ooooooo     ", "                ",
    "                ", "                ", "                ", "                "}},
  {"SelectCursor", {
    "   ooooooo      ", "   oXX@XXo      ", "   ooXXXoo      ", "     oXo        ",
    "     oXo        ", "     oXo        ", "     oXo        ", "     oXo        ",
    "     oXo        ", "     oXo        ", "     oXo        ", "     oXo        ",
    "   ooXXXoo      ", "   oXXXXXo      ", "   ooooooo      ", "                "}},
  {"ExtendCursor", {
    "  oo     oo     ", "  oXo   oXo     ", "  oXXo oXXo     ", "  oXXXoXXXo     ",
    "  oXXX@XXXo     ", "  oXXXoXXXo     ", "  oXXo oXXo     ", "  oXo   oXo     ",
    "  oo     oo     ", "                ", "                ", "                ",
    "                ", "                ", "                ", "                "}},
  {"DragDropCursor", {
    "@o              ", "XXo             ", "XoXo            ", "XooXo           ",
    "XoooXo          ", "XooooXo         ", "XoooooXo        ", "XooooXXXo       ",
    "XooXoXo         ", "XoXoXXXXXXXX    ", "XX oXoooooooX   ", "   oXoooooooX   ",
    "    XoooooooX   ", "    XoooooooX   ", "    XXXXXXXXX   ", "                "}},
  {"SampleEditCursor", {
    "          ooo   ", "         oXXXo  ", "        oXXXXXo ", "       oXoXXXo  ",
    "      oXoooXo   ", "     oXoooXo    ", "    oXoooXo     ", "   oXoooXo      ",
    "  oXoooXo       ", " oXXooXo        ", " oXXXXo         ", "o@XXo           ",
    "ooo             ", "                ", "                ", "                "}},
  {"LiveModeCursor", {
    "@o              ", "XXo             ", "XoXo            ", "XooXo           ",
    "XoooXo          ", "XooooXo         ", "XoooooXo        ", "XooooooXo       ",
    "XoooXXXXX  XXX  ", "XooX      X   X ", "XoX       X   X ", "XX        X   X ",
    "          X   X ", "           XXX  ", "                ", "                "}},
  {"SelectedTrkCursor", {
    "@o              ", "XXo             ", "XoXo            ", "XooXo           ",
    "XoooXo          ", "XooooXo         ", "XoooooXo        ", "XooooooXo       ",
    "XoooXXXXX       ", "XooX   XXXXXXXX ", "XoX    XooooooX ", "XX     XXXXXXXX ",
    "       XooooooX ", "       XXXXXXXX ", "                ", "                "}},
  {"SelectedChanCursor", {
    "@o              ", "XXo             ", "XoXo            ", "XooXo           ",
    "XoooXo          ", "XooooXo         ", "XoooooXo        ", "XooooooXo       ",
    "XoooXXXXX       ", "XooX    XXXXX   ", "XoX     XoooX   ", "XX      XoXoX   ",
    "        XoXoX   ", "        XoooX   ", "        XXXXX   ", "                "}},
};

// Low byte first, whatever the build machine's byte order; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
// Low half first, so 0x00FFFFFF is appended as FF FF FF 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// Binary mode keeps a 0x0A byte in the image from being expanded to two bytes on Windows.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so the file is closed even after a short write. Its
  // result counts too, since buffered bytes may fail only when flushed here.
  return std::fclose(f) == 0 && ok;
}

// A 32 x 32 monochrome cursor: header, one directory entry, the DIB (header,
// two-colour palette, XOR mask, AND mask; rows bottom-up, 4 bytes each).
std::vector<uint8_t> MakeCursor(const CursorArt& art) {
  // The two masks together give a pixel its look: AND 1 with XOR 0 leaves the screen showing, AND
  // 0 with XOR 0 is black, AND 0 with XOR 1 is white. Starting from AND all ones and XOR all zeros
  // makes every pixel transparent until it is drawn.
  uint8_t xorMask[32][4] = {}, andMask[32][4];
  for (auto& row : andMask) for (auto& byte : row) byte = 0xFF;
  int hotX = 0, hotY = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      char c = art.rows[y / 2][x / 2];
      // The four pixels of a doubled cell give the same hot spot, its top left one: '@' in column
      // 7 of row 6 gives (14, 12).
      if (c == '@' || c == '*') { hotX = (x / 2) * 2; hotY = (y / 2) * 2; }
      bool black = c == 'X' || c == '@', white = c == 'o' || c == '*';
      // The leftmost pixel is the highest bit of its byte: x = 10 falls in byte 1 with mask 0x80
      // >> 2 = 0x20.
      if (black || white) andMask[y][x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      if (white) xorMask[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  std::vector<uint8_t> dib;
  // The height is 64 for a 32-pixel cursor because the header counts the XOR and AND masks stacked
  // together.
  Put32(dib, 40); Put32(dib, 32); Put32(dib, 64); Put16(dib, 1); Put16(dib, 1);
  Put32(dib, 0); Put32(dib, 0); Put32(dib, 0); Put32(dib, 0); Put32(dib, 2); Put32(dib, 0);
  // Palette entry 0 is black and entry 1 white, matching the XOR bit's meaning.
  Put32(dib, 0x00000000); Put32(dib, 0x00FFFFFF);
  for (int y = 31; y >= 0; --y) for (int i = 0; i < 4; ++i) dib.push_back(xorMask[y][i]);
  for (int y = 31; y >= 0; --y) for (int i = 0; i < 4; ++i) dib.push_back(andMask[y][i]);
  std::vector<uint8_t> out;
  // Type 2 marks a cursor file, holding one image.
  Put16(out, 0); Put16(out, 2); Put16(out, 1);
  out.push_back(32); out.push_back(32); out.push_back(0); out.push_back(0);
  // In a cursor's entry the hot spot takes the place of an icon's planes and bit count. The image
  // starts at 22, after the 6-byte header and the 16-byte entry; its size is 40 + 8 + 128 + 128 =
  // 304.
  Put16(out, hotX); Put16(out, hotY); Put32(out, dib.size()); Put32(out, 22);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

// The program icon: a dark console face with three fader caps and a red LED.
std::vector<uint8_t> MakeIcon() {
  std::vector<uint8_t> dib;
  // 24-bit pixels need no palette, so the pixel rows follow the header directly. The height is
  // doubled here too, for the AND mask.
  Put32(dib, 40); Put32(dib, 32); Put32(dib, 64); Put16(dib, 1); Put16(dib, 24);
  Put32(dib, 0); Put32(dib, 0); Put32(dib, 0); Put32(dib, 0); Put32(dib, 0); Put32(dib, 0);
  for (int y = 31; y >= 0; --y) {
    for (int x = 0; x < 32; ++x) {
      // Later shapes paint over earlier ones: face, border, slot, cap, then LED.
      uint8_t r = 40, g = 44, b = 52;
      bool edge = x == 0 || y == 0 || x == 31 || y == 31;
      if (edge) { r = 150; g = 155; b = 165; }
      for (int f = 0; f < 3; ++f) {
        // Slots stand at x = 7, 16 and 25. Caps reach 3 pixels to either side, so neighbouring
        // faders never overlap.
        int slotX = 7 + f * 9;
        if (x == slotX && y > 6 && y < 28) { r = 10; g = 10; b = 10; }
        // Each cap sits 5 rows lower than the one before, with tops at y = 10, 15 and 20, all
        // within the slot's rows 7 to 27.
        int capY = 10 + f * 5;
        if (x >= slotX - 3 && x <= slotX + 3 && y >= capY && y <= capY + 3) { r = 210; g = 212; b = 215; }
      }
      if (x >= 25 && x <= 28 && y >= 3 && y <= 5) { r = 230; g = 30; b = 30; }
      // DIB pixels are stored blue, green, red. A row is 32 x 3 = 96 bytes, already a multiple of
      // 4, so it needs no padding.
      dib.push_back(b); dib.push_back(g); dib.push_back(r);
    }
  }
  for (int i = 0; i < 32 * 4; ++i) dib.push_back(0);  // AND mask: all opaque
  std::vector<uint8_t> out;
  // Type 1 marks an icon file.
  Put16(out, 0); Put16(out, 1); Put16(out, 1);
  out.push_back(32); out.push_back(32); out.push_back(0); out.push_back(0);
  Put16(out, 1); Put16(out, 24); Put32(out, dib.size()); Put32(out, 22);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means a file could not be written.
  if (argc != 2) { std::fprintf(stderr, "usage: make_cursors OUTPUT_FOLDER\n"); return 2; }
  // The folder must already exist, since fopen creates files but not directories.
  std::string folder = argv[1];
  for (const CursorArt& art : kCursors)
    if (!WriteFile(folder + "/" + art.name + ".cur", MakeCursor(art))) {
      std::fprintf(stderr, "make_cursors: cannot write %s\n", art.name);
      return 1;
    }
  if (!WriteFile(folder + "/MainIcon.ico", MakeIcon())) {
    std::fprintf(stderr, "make_cursors: cannot write MainIcon.ico\n");
    return 1;
  }
  return 0;
}
