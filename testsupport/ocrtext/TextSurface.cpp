/*
 * Renders text with FreeType into a coverage canvas whose pixels are a fixed fraction of the
 * capital height, then samples that canvas bilinearly at every surface point to raise or sink a
 * tilted plane, with seeded noise and dropped points, and can pack the result into a surface
 * message. Render sizes the face, measures the lines, sizes and centres the canvas and records
 * where the strong ink lies. RenderTextSurface checks the spec, converts canvas pixels to points
 * through pixelMm and the pitches, and maps the ink bounds to a point box. ToSurfaceMsg copies the
 * row-major heights and intensities into a 16-bit surface message.
 */
#include <ocrtext/TextSurface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace OcrText {

namespace {

// Renders at this many pixels per capital height, well above any surface pitch the tests use.
constexpr int kCapPixels = 96;

class SplitMix {
public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  // Each call advances the state and returns a double in [0, 1) made from the top 53 bits of the
  // mixed value, so the seed fixes the whole sequence; RenderTextSurface draws two or three values
  // per point in a fixed order, so changing that order changes every surface for a given seed.
  double Unit() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1p-53;
  }

private:
  uint64_t state_;
};

struct LibraryDeleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// The text's coverage (0..1) on a canvas of pixels `pixelMm` wide.
struct Canvas {
  int width = 0, height = 0;
  double pixelMm = 0.0;
  std::vector<float> ink;
  // inkRight and inkBottom start at -1 to mean no ink seen yet: Render uses that to take the first
  // strong pixel as left and top, and RenderTextSurface to skip the text box.
  int inkLeft = 0, inkTop = 0, inkRight = -1, inkBottom = -1;

  // Pixel centres sit at half-integers, so u and v shift by 0.5 before flooring: u = 2.5 reads
  // pixel 2 alone (fx = 0), u = 3.0 mixes pixels 2 and 3 half and half; neighbours off the canvas
  // count as 0, so ink fades out at the edges.
  float At(double u, double v) const { // bilinear, 0 outside
    const double x = u - 0.5, y = v - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto px = [&](int cx, int cy) -> double {
      if (cx < 0 || cy < 0 || cx >= width || cy >= height) return 0.0;
      return ink[static_cast<size_t>(cy) * static_cast<size_t>(width) + static_cast<size_t>(cx)];
    };
    return static_cast<float>((px(x0, y0) * (1 - fx) + px(x0 + 1, y0) * fx) * (1 - fy) +
                              (px(x0, y0 + 1) * (1 - fx) + px(x0 + 1, y0 + 1) * fx) * fy);
  }
};

// Splits on '\n' only and always yields at least one line; a trailing '\n' adds an empty line
// ("A\n" gives "A" and ""), which still takes a line height.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char ch : text) {
    if (ch == '\n') lines.emplace_back();
    else lines.back() += ch;
  }
  return lines;
}

Canvas Render(const TextSurfaceSpec& spec) {
  FT_Library rawLib = nullptr;
  if (FT_Init_FreeType(&rawLib) != 0) throw std::runtime_error("FreeType does not start");
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> lib(rawLib);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(lib.get(), spec.font.c_str(), 0, &rawFace) != 0)
    throw std::runtime_error("cannot read the font " + spec.font);
  // Declared after lib, so the face is freed before the library on return and on every throw.
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);

  // Size the face so that a capital is kCapPixels high.
  FT_Set_Pixel_Sizes(face.get(), 0, kCapPixels);
  // A nominal pixel size seldom gives a capital exactly kCapPixels rows, so 'H' is rendered once
  // and the size rescaled: an H of 70 rows gives 96 * 96 / 70 = 131 (integer division), never
  // below 8.
  if (FT_Load_Char(face.get(), 'H', FT_LOAD_RENDER) != 0) throw std::runtime_error("the font has no 'H'");
  const int capRendered = std::max(1, static_cast<int>(face->glyph->bitmap.rows));
  const int pixelSize = std::max(8, kCapPixels * kCapPixels / capRendered);
  FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixelSize));

  Canvas canvas;
  // With the default 1.6 mm capital a pixel is about 0.0167 mm, finer than the default 0.04 mm
  // pitch.
  canvas.pixelMm = spec.charHeight / kCapPixels;
  const int marginPx = static_cast<int>(std::ceil(spec.margin / canvas.pixelMm));
  // Face metrics are 26.6 fixed point; the shift keeps whole pixels.
  const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const auto lines = Lines(spec.text);

  // Advances are measured first, without bitmaps, so the widest line is known before the canvas is
  // allocated; a character the font lacks throws here.
  std::vector<int> advances;
  for (const auto& line : lines) {
    int advance = 0;
    for (unsigned char ch : line) {
      if (FT_Load_Char(face.get(), ch, FT_LOAD_DEFAULT) != 0) throw std::runtime_error("the font lacks a character");
      advance += static_cast<int>(face->glyph->advance.x >> 6);
    }
    advances.push_back(advance);
  }
  const int textWidth = *std::max_element(advances.begin(), advances.end());
  const int textHeight = lineHeight * static_cast<int>(lines.size());
  canvas.width = textWidth + 2 * marginPx;
  canvas.height = textHeight + 2 * marginPx;
  // Widen the canvas to the asked surface size, text centred.
  const int wantW = static_cast<int>(std::ceil(spec.width * spec.pitchX / canvas.pixelMm));
  const int wantH = static_cast<int>(std::ceil(spec.length * spec.pitchY / canvas.pixelMm));
  // Half the extra goes before the text, so it sits centred; an odd extra leaves the spare pixel
  // at the right or bottom.
  const int padX = std::max(0, wantW - canvas.width) / 2, padY = std::max(0, wantH - canvas.height) / 2;
  canvas.width = std::max(canvas.width, wantW);
  canvas.height = std::max(canvas.height, wantH);
  // Checked in double before allocating, so a huge width times height cannot overflow int.
  if (static_cast<double>(canvas.width) * canvas.height > 4.0e8) throw std::runtime_error("the surface is too large");
  canvas.ink.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height), 0.0f);

  for (size_t li = 0; li < lines.size(); ++li) {
    // Each line is centred within the widest one.
    int penX = marginPx + padX + (textWidth - advances[li]) / 2;
    // bitmap_top counts upward from the baseline, so glyph rows are placed at baseline minus
    // bitmap_top plus the row.
    const int baseline = marginPx + padY + static_cast<int>(li) * lineHeight + ascender;
    for (unsigned char ch : lines[li]) {
      if (FT_Load_Char(face.get(), ch, FT_LOAD_RENDER) != 0) throw std::runtime_error("the font lacks a character");
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& bm = g->bitmap;
      for (unsigned r = 0; r < bm.rows; ++r) {
        for (unsigned c = 0; c < bm.width; ++c) {
          const int x = penX + g->bitmap_left + static_cast<int>(c);
          const int y = baseline - g->bitmap_top + static_cast<int>(r);
          if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
          const float v = bm.buffer[static_cast<size_t>(r) * static_cast<size_t>(std::abs(bm.pitch)) + c] / 255.0f;
          float& cell = canvas.ink[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)];
          // Overlapping glyphs keep the larger coverage instead of adding past 1.
          cell = std::max(cell, v);
          // Only pixels above half coverage widen the ink box, so antialiased fringes stay outside
          // it.
          if (v > 0.5f) {
            canvas.inkLeft = canvas.inkRight < 0 ? x : std::min(canvas.inkLeft, x);
            canvas.inkTop = canvas.inkBottom < 0 ? y : std::min(canvas.inkTop, y);
            canvas.inkRight = std::max(canvas.inkRight, x);
            canvas.inkBottom = std::max(canvas.inkBottom, y);
          }
        }
      }
      penX += static_cast<int>(g->advance.x >> 6);
    }
  }
  return canvas;
}

} // namespace

TextSurface RenderTextSurface(const TextSurfaceSpec& spec) {
  // Written as !(x > 0) so NaN is refused as well as zero and negatives.
  if (!(spec.pitchX > 0) || !(spec.pitchY > 0) || !(spec.charHeight > 0) || !(spec.zScale > 0))
    throw std::runtime_error("pitches, character height and z scale must be positive");
  const Canvas canvas = Render(spec);
  TextSurface s;
  // The surface spans at least the canvas: pixels times pixelMm gives mm, divided by the pitch
  // gives points, truncated; the spec's width and length can only raise it.
  s.width = std::max<uint32_t>(spec.width, static_cast<uint32_t>(canvas.width * canvas.pixelMm / spec.pitchX));
  s.length = std::max<uint32_t>(spec.length, static_cast<uint32_t>(canvas.height * canvas.pixelMm / spec.pitchY));
  s.scale = {spec.pitchX, spec.pitchY, spec.zScale};
  s.offset = {-0.5 * s.width * spec.pitchX, 10.0, 0.0};
  const size_t count = static_cast<size_t>(s.width) * s.length;
  s.heights.resize(count);
  s.intensities.resize(count);
  SplitMix random(spec.seed);
  for (uint32_t r = 0; r < s.length; ++r) {
    for (uint32_t c = 0; c < s.width; ++c) {
      const double x = c * spec.pitchX, y = r * spec.pitchY;
      const double ink = canvas.At(x / canvas.pixelMm, y / canvas.pixelMm);
      // Height in mm: the plane, plus depth times coverage (full ink moves it by depth), plus
      // noise uniform within plus or minus noise.
      const double z = spec.base + spec.tiltX * x + spec.tiltY * y + spec.depth * ink +
                       spec.noise * (2.0 * random.Unit() - 1.0);
      const size_t i = static_cast<size_t>(r) * s.width + c;
      // Clamped to ±32767 so -32768 stays free for missing points; e.g. z = 1.25 mm at 0.001 mm
      // per count gives 1250.
      const double counts = std::clamp(std::round(z / spec.zScale), -32767.0, 32767.0);
      s.heights[i] = static_cast<int16_t>(counts);
      const double grey = spec.backgroundIntensity + (spec.textIntensity - spec.backgroundIntensity) * ink +
                          8.0 * (2.0 * random.Unit() - 1.0);
      s.intensities[i] = static_cast<uint8_t>(std::clamp(std::round(grey), 0.0, 255.0));
      // The null is set after the intensity, so a missing point keeps its grey value.
      if (spec.nullFraction > 0.0 && random.Unit() < spec.nullFraction) s.heights[i] = -32768;
    }
  }
  // Without any pixel above half coverage the box stays all zeros.
  if (canvas.inkRight >= canvas.inkLeft) {
    auto toX = [&](int px) { return static_cast<uint32_t>(px * canvas.pixelMm / spec.pitchX); };
    auto toY = [&](int px) { return static_cast<uint32_t>(px * canvas.pixelMm / spec.pitchY); };
    // Width and length are differences of the converted exclusive edges, so both edges truncate
    // the same way.
    s.textBox = {toX(canvas.inkLeft), toY(canvas.inkTop), toX(canvas.inkRight + 1) - toX(canvas.inkLeft),
                 toY(canvas.inkBottom + 1) - toY(canvas.inkTop)};
  }
  return s;
}

Tl::Object ToSurfaceMsg(const TextSurface& surface, bool withIntensity) {
  Tl::Object msg;
  // Sizes come from the surface, so the copies below rely on heights holding width * length int16
  // values row after row, and intensities one byte each in the same layout, as RenderTextSurface
  // makes them.
  if (TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), surface.width, surface.length, withIntensity, nullptr) != 1)
    throw std::runtime_error("cannot make a surface message");
  std::memcpy(zArray2_Data(TvSurfaceMsg_PointsArray(msg.Get(), 0)), surface.heights.data(),
              surface.heights.size() * sizeof(int16_t));
  if (withIntensity)
    std::memcpy(zArray2_Data(TvSurfaceMsg_IntensityArray(msg.Get(), 0)), surface.intensities.data(),
                surface.intensities.size());
  TvSurfaceMsg_SetOffset(msg.Get(), {surface.offset[0], surface.offset[1], surface.offset[2]});
  TvSurfaceMsg_SetScale(msg.Get(), {surface.scale[0], surface.scale[1], surface.scale[2]});
  TvSurfaceMsg_SetPixelFormat(msg.Get(), 1);
  return msg;
}

} // namespace OcrText
