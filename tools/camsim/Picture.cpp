#include "Picture.h"

// libjpeg's header needs FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace camsim {
namespace {

// 5x7 glyphs, one byte a row (the low five bits, the leftmost pixel the highest bit).
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},
    {'3', {31, 2, 4, 2, 1, 17, 14}},     {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}},
    {'9', {14, 17, 17, 15, 1, 2, 12}},   {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {28, 18, 17, 17, 17, 18, 28}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'F', {31, 16, 16, 30, 16, 16, 16}}, {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}},
    {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}},
    {'X', {17, 17, 10, 4, 10, 17, 17}},  {'Y', {17, 17, 17, 10, 4, 4, 4}},    {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'_', {0, 0, 0, 0, 0, 0, 31}},       {'.', {0, 0, 0, 0, 0, 12, 12}},
    {':', {0, 12, 12, 0, 12, 12, 0}},
};

const Glyph* GlyphOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;  // drawn as a space
}

struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  void Set(int x, int y, const uint8_t colour[3]) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = colour[0];
    p[1] = colour[1];
    p[2] = colour[2];
  }
  // `text` from (x, y), each glyph pixel a `scale`-square.
  void Text(const std::string& text, int x, int y, int scale, const uint8_t colour[3]) {
    for (char c : text) {
      if (const Glyph* g = GlyphOf(c))
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g->rows[row] & (16 >> col))
              for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) Set(x + col * scale + dx, y + row * scale + dy, colour);
      x += 6 * scale;
    }
  }
};

std::string Encode(const Canvas& canvas, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  // libjpeg's default error handler exits; the canvases here are always valid, so none comes.
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(canvas.width);
  cinfo.image_height = static_cast<JDIMENSION>(canvas.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&canvas.rgb[static_cast<size_t>(cinfo.next_scanline) * canvas.width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// A picture of 16x16 pixels whose frame header then claims 60000x60000.
std::string HugePicture(const SimCamera& camera) {
  Canvas canvas{16, 16, std::vector<uint8_t>(16 * 16 * 3, camera.mac[5])};
  std::string jpeg = Encode(canvas, 50);
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = static_cast<char>(60000 >> 8);
      jpeg[i + 6] = jpeg[i + 8] = static_cast<char>(60000 & 0xFF);
      break;
    }
  return jpeg;
}

// The RGB of `hue` (0-359) at saturation and value 0.6 (153 of 255), as QColor::fromHsv
// gives it.
void FieldRgb(int hue, uint8_t rgb[3]) {
  constexpr int v = 153, s = 153;
  const int lowest = v * (255 - s) / 255;  // 61
  const int sector = hue / 60, within = hue % 60;
  const int falling = lowest + (v - lowest) * (60 - within) / 60;
  const int rising = lowest + (v - lowest) * within / 60;
  const int table[6][3] = {{v, rising, lowest},  {falling, v, lowest}, {lowest, v, rising},
                           {lowest, falling, v}, {rising, lowest, v},  {v, lowest, falling}};
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(table[sector][k]);
}

}  // namespace

std::string CameraPicture(const SimCamera& camera) {
  Canvas canvas{kPictureWidth, kPictureHeight, {}};
  // The field's colour: a hue from the MAC's last three bytes, spread so that neighbouring
  // MACs (a lab's cameras count up) look apart, at 60 % saturation and value (HSV), where
  // white writing reads well.
  const int hue = (camera.mac[3] * 151 + camera.mac[4] * 101 + camera.mac[5] * 47) % 360;
  uint8_t field[3];
  FieldRgb(hue, field);
  canvas.rgb.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight * 3);
  for (size_t i = 0; i < canvas.rgb.size(); ++i) canvas.rgb[i] = field[i % 3];
  const int luminance = (field[0] * 3 + field[1] * 6 + field[2]) / 10;
  const uint8_t ink[3] = {static_cast<uint8_t>(luminance > 128 ? 0 : 255),
                          static_cast<uint8_t>(luminance > 128 ? 0 : 255),
                          static_cast<uint8_t>(luminance > 128 ? 0 : 255)};
  std::string name = camera.name.substr(0, 17);
  const int scale = name.size() <= 8 ? 6 : 3;
  const int width = static_cast<int>(name.size()) * 6 * scale;
  canvas.Text(name, (kPictureWidth - width) / 2, kPictureHeight / 2 - 7 * scale, scale, ink);
  canvas.Text(MacText(camera.mac), (kPictureWidth - 17 * 12) / 2, kPictureHeight - 40, 2, ink);
  return Encode(canvas, 80);
}

HttpAnswer PictureAnswer(const SimCamera& camera) {
  HttpAnswer a;
  a.content_type = "image/jpeg";
  switch (camera.snapshot) {
    case SnapshotMode::kNone:
      a.status = 404;
      a.content_type = "text/plain";
      a.body = "Not Found\r\n";
      return a;
    case SnapshotMode::kHuge:
      a.body = HugePicture(camera);
      return a;
    case SnapshotMode::kTruncated:
      a.body = CameraPicture(camera);
      a.body.resize(a.body.size() / 2);  // well inside the scan's data
      return a;
    case SnapshotMode::kEndless:
      a.endless = true;
      return a;
    case SnapshotMode::kSlow:
      a.body = CameraPicture(camera);
      a.trickle_ms = 1000;
      return a;
    case SnapshotMode::kImage:
      break;
  }
  a.body = CameraPicture(camera);
  return a;
}

}  // namespace camsim
