// Reads a screenshot in binary PPM (as grim -t ppm writes it) and answers about its pixels:
//   ppm_probe FILE box RRGGBB [X Y W H]   the bounding box "x y w h" of the pixels of exactly
//                                         that colour (within the rectangle); exit 1 if none
//   ppm_probe FILE pixel X Y              the colour "RRGGBB" of one pixel
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned Pixel(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) * 3;
    return (unsigned{rgb[i]} << 16) | (unsigned{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

bool Load(const char* path, Picture& p) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  if (!in || magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) return false;
  in.get();  // the one white-space byte before the pixels
  p.rgb.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return static_cast<std::size_t>(in.gcount()) == p.rgb.size();
}

int Usage() {
  std::fprintf(stderr, "usage: ppm_probe FILE box RRGGBB [X Y W H] | ppm_probe FILE pixel X Y\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  Picture p;
  if (!Load(argv[1], p)) {
    std::fprintf(stderr, "ppm_probe: %s is not a binary PPM with 8-bit channels\n", argv[1]);
    return 2;
  }
  const std::string what = argv[2];
  if (what == "pixel" && argc == 5) {
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 1;
    std::printf("%06X\n", p.Pixel(x, y));
    return 0;
  }
  if (what != "box" || (argc != 4 && argc != 8)) return Usage();
  const unsigned colour = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 16));
  int x0 = 0, y0 = 0, x1 = p.width, y1 = p.height;
  if (argc == 8) {
    x0 = std::max(0, std::atoi(argv[4]));
    y0 = std::max(0, std::atoi(argv[5]));
    x1 = std::min(p.width, x0 + std::atoi(argv[6]));
    y1 = std::min(p.height, y0 + std::atoi(argv[7]));
  }
  int left = p.width, top = p.height, right = -1, bottom = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (p.Pixel(x, y) == colour) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return 1;
  std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
  return 0;
}
