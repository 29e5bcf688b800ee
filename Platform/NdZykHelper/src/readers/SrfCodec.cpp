// The "srf" and "sur" formats (see NdZykHelper/SrfFormat.h): writing and decoding.
#include <algorithm>
#include <bit>
#include <initializer_list>
#include <new>
#include <cstring>
#include <stdexcept>
#include <zlib.h>
#include <NdZykHelper/SrfFormat.h>
#include <zApi/zType.h>

#include "DecodeSupport.h"

namespace Nd::ZykHelper {

namespace {

constexpr char kSrfMagic[4] = {'Z', 'S', 'R', 'F'};
constexpr char kSurMagic[4] = {'Z', 'S', 'U', 'R'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kFlagIntensity = 1;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutDouble(std::vector<uint8_t>& out, double d) {
  uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
double GetDouble(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// zlib's crc32 takes a 32-bit length; a payload may be longer.
uint32_t Crc(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const auto chunk = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, data, chunk);
    data += chunk;
    size -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

void AppendPayload(std::vector<uint8_t>& out, const SrfImage& image) {
  for (int16_t h : image.heights) {
    const auto u = static_cast<uint16_t>(h);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  out.insert(out.end(), image.intensities.begin(), image.intensities.end());
}

struct Zstream {
  z_stream z{};
  bool open = false;
  Zstream() {
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    open = true;
  }
  Zstream(const Zstream&) = delete;
  Zstream& operator=(const Zstream&) = delete;
  ~Zstream() {
    if (open) inflateEnd(&z);
  }
};

// Inflates a zlib stream into the given places in turn, in chunks zlib's 32-bit sizes can take; the
// stream must fill them exactly and end there.
void Inflate(const uint8_t* data, uint64_t size, std::initializer_list<std::span<uint8_t>> outputs) {
  using detail::Malformed;
  constexpr uint64_t kChunk = uint64_t{1} << 30;
  Zstream stream;
  z_stream& z = stream.z;
  z.next_in = const_cast<Bytef*>(data);
  int rc = Z_OK;
  for (std::span<uint8_t> out : outputs) {
    size_t done = 0;
    while (done < out.size()) {
      if (z.avail_in == 0 && size > 0) {
        z.avail_in = static_cast<uInt>(std::min(size, kChunk));
        size -= z.avail_in;
      }
      z.next_out = out.data() + done;
      z.avail_out = static_cast<uInt>(std::min<uint64_t>(out.size() - done, kChunk));
      const uInt before = z.avail_out;
      rc = inflate(&z, Z_NO_FLUSH);
      done += before - z.avail_out;
      if (rc == Z_STREAM_END && done < out.size()) Malformed("holds a deflated payload shorter than its size");
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) Malformed("holds a damaged deflated payload");
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && size == 0) Malformed("holds a deflated payload cut short");
    }
  }
  // The stream must end right here, with nothing left over.
  if (rc != Z_STREAM_END) {
    uint8_t extra = 0;
    z.next_out = &extra;
    z.avail_out = 1;
    if (z.avail_in == 0 && size > 0) {
      z.avail_in = static_cast<uInt>(std::min(size, kChunk));
      size -= z.avail_in;
    }
    rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END || z.avail_out == 0) Malformed("holds a damaged deflated payload");
  }
}

zStatus Decode(std::span<const uint8_t> buffer, TlSurface& surface, zAlloc alloc, bool deflated) {
  using namespace detail;
  return Guard(surface, true, [&] {
    const char* kind = deflated ? "sur" : "srf";
    if (buffer.size() < kSrfHeaderSize + 4) Malformed(std::string("is too short for a ") + kind + " file");
    const uint8_t* p = buffer.data();
    if (std::memcmp(p, deflated ? kSurMagic : kSrfMagic, 4) != 0) Malformed(std::string("is not a ") + kind + " file");
    if (Get32(p + 4) != kVersion) Fail(zERROR_UNSUPPORTED, "has an unknown version " + std::to_string(Get32(p + 4)));
    const uint32_t width = Get32(p + 8), length = Get32(p + 12), flags = Get32(p + 16);
    if ((flags & ~kFlagIntensity) != 0) Malformed("has unknown flags");
    const uint64_t points = CheckedPoints(width, length);
    const bool withIntensity = (flags & kFlagIntensity) != 0;
    const uint64_t payload = points * (withIntensity ? 3 : 2);
    const uint32_t packed = Get32(p + 68);
    const uint64_t stored = deflated ? packed : payload;
    if (!deflated && packed != 0) Malformed("has a packed size in a plain file");
    if (uint64_t{buffer.size()} != kSrfHeaderSize + stored + 4)
      Malformed("holds " + std::to_string(buffer.size()) + " bytes, its header says " +
                std::to_string(kSrfHeaderSize + stored + 4));
    if (Crc(p, buffer.size() - 4) != Get32(p + buffer.size() - 4)) Malformed("fails its checksum");

    const zPoint3d64f offset{GetDouble(p + 20), GetDouble(p + 28), GetDouble(p + 36)};
    const zPoint3d64f scale{GetDouble(p + 44), GetDouble(p + 52), GetDouble(p + 60)};
    // Deflate cannot expand its input more than 1032 times: a larger claim is refused before the
    // surface is allocated.
    if (deflated && payload > stored * 1032 + 64)
      Malformed("claims " + std::to_string(width) + " x " + std::to_string(length) + " points but holds " +
                std::to_string(stored) + " deflated bytes, which cannot expand to that");
    Tl::Object heights = MakeArray2(z16s_Type(), length, width, alloc);
    Tl::Object intensity;
    if (withIntensity) intensity = MakeArray2(z8u_Type(), length, width, alloc);
    auto* h = static_cast<int16_t*>(zArray2_Data(heights.Get()));
    auto* in = withIntensity ? static_cast<uint8_t*>(zArray2_Data(intensity.Get())) : nullptr;
    const uint8_t* data = p + kSrfHeaderSize;
    if (deflated) {
      // Inflated straight into the two arrays, heights (little-endian) and then intensities.
      Inflate(data, stored, {{reinterpret_cast<uint8_t*>(h), static_cast<size_t>(2 * points)},
                             {in, withIntensity ? static_cast<size_t>(points) : size_t{0}}});
      if constexpr (std::endian::native != std::endian::little) {
        auto* bytes = reinterpret_cast<uint8_t*>(h);
        for (uint64_t i = 0; i < points; ++i)
          h[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
      }
    } else {
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(h, data, static_cast<size_t>(2 * points));
      } else {
        for (uint64_t i = 0; i < points; ++i)
          h[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8));
      }
      if (withIntensity) std::memcpy(in, data + 2 * points, static_cast<size_t>(points));
    }
    CommitHeightMap(surface, std::move(heights), std::move(intensity), offset, scale);
  });
}

} // namespace

namespace {

void CheckSizes(const SrfImage& image) {
  const uint64_t points = uint64_t{image.width} * image.length;
  if (points == 0) throw std::invalid_argument("an empty surface has no srf form");
  if (image.heights.size() != points || (!image.intensities.empty() && image.intensities.size() != points))
    throw std::invalid_argument("surface arrays differ from its size");
}

std::vector<uint8_t> HeaderBytes(const SrfImage& image, bool deflated) {
  std::vector<uint8_t> out;
  for (char c : deflated ? kSurMagic : kSrfMagic) out.push_back(static_cast<uint8_t>(c));
  Put32(out, kVersion);
  Put32(out, image.width);
  Put32(out, image.length);
  Put32(out, image.intensities.empty() ? 0 : kFlagIntensity);
  for (double d : {image.offset.x, image.offset.y, image.offset.z, image.scale.x, image.scale.y, image.scale.z})
    PutDouble(out, d);
  return out;
}

} // namespace

std::vector<uint8_t> EncodeSrf(const SrfImage& image, bool deflated) {
  CheckSizes(image);
  if (!deflated) {
    std::vector<uint8_t> out;
    WriteSrf(image, [&](std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
    return out;
  }
  std::vector<uint8_t> out = HeaderBytes(image, true);
  std::vector<uint8_t> payload;
  AppendPayload(payload, image);
  uLongf size = compressBound(static_cast<uLong>(payload.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, payload.data(), static_cast<uLong>(payload.size()), Z_BEST_SPEED) != Z_OK ||
      size > UINT32_MAX)
    throw std::runtime_error("cannot deflate the surface");
  Put32(out, static_cast<uint32_t>(size));
  out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
  Put32(out, Crc(out.data(), out.size()));
  return out;
}

void WriteSrf(const SrfImage& image, const std::function<void(std::span<const uint8_t>)>& put) {
  CheckSizes(image);
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto send = [&](std::span<const uint8_t> bytes) {
    crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    put(bytes);
  };
  std::vector<uint8_t> block = HeaderBytes(image, false);
  Put32(block, 0);
  send(block);
  // Heights in blocks, little-endian whatever the machine; intensities as they are.
  constexpr size_t kBlockPoints = size_t{128} << 10;
  SrfImage part;
  for (size_t at = 0; at < image.heights.size(); at += kBlockPoints) {
    block.clear();
    part.heights = image.heights.subspan(at, std::min(kBlockPoints, image.heights.size() - at));
    AppendPayload(block, part);
    send(block);
  }
  for (size_t at = 0; at < image.intensities.size(); at += 2 * kBlockPoints)
    send(image.intensities.subspan(at, std::min(2 * kBlockPoints, image.intensities.size() - at)));
  block.clear();
  Put32(block, static_cast<uint32_t>(crc));
  put(block);
}

zStatus LoadSrfFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, zAlloc alloc) {
  return Decode(buffer, surface, alloc, false);
}

zStatus LoadSurFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, zAlloc alloc) {
  return Decode(buffer, surface, alloc, true);
}

} // namespace Nd::ZykHelper
