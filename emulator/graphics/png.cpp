// PNG through libpng's simplified interface, which reports errors in the image
// structure instead of jumping out of the caller.
#include "emulator/graphics/png.h"

#include <cstdlib>
#include <cstring>

#include <png.h>

namespace emu {
namespace {

// Stores the message only when the caller supplied a place for it.
void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool sane(int width, int height) {
  // Each side must be 1 to 65536 pixels.
  return width > 0 && height > 0 && width <= 65536 && height <= 65536;
}

}  // namespace

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels, int stride,
                     const gPalette& palette, Transparency mode, std::string* error) {
  // A stride below the width would make rows overlap.
  if (!pixels || !sane(width, height) || stride < width) {
    setError(error, "png: nothing to write to " + path);
    return false;
  }
  // A 256-entry RGBA colour map, four bytes per entry, so every possible index byte has an entry.
  uint8_t map[256 * 4];
  for (int i = 0; i < 256; ++i) {
    gRGB c;
    if (size_t(i) < palette.colors.size()) c = palette.colors[size_t(i)];
    const bool clear = c.a != 0;
    if (clear && mode == Transparency::flatten) c = gRGB(0, 0, 0, 0);
    map[i * 4 + 0] = c.r;
    map[i * 4 + 1] = c.g;
    map[i * 4 + 2] = c.b;
    // Palette alpha counts transparency, so it is inverted: a = 255 becomes PNG alpha 0.
    // Flattening instead makes see-through entries opaque black.
    map[i * 4 + 3] = mode == Transparency::flatten ? 255 : uint8_t(255 - c.a);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 256;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels, stride, map)) {
    setError(error, "png: cannot write " + path + ": " + image.message);
    // Releases whatever libpng still holds after the failure; image.message already carries its
    // reason.
    png_image_free(&image);
    return false;
  }
  return true;
}

bool writeRgbPng(const std::string& path, const RgbImage& in, std::string* error) {
  // The buffer must hold exactly width * height * 3 bytes.
  if (!sane(in.width, in.height) || in.rgb.size() != size_t(in.width) * size_t(in.height) * 3) {
    setError(error, "png: nothing to write to " + path);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(in.width);
  image.height = png_uint_32(in.height);
  image.format = PNG_FORMAT_RGB;
  // Rows are tightly packed, three bytes per pixel.
  if (!png_image_write_to_file(&image, path.c_str(), 0, in.rgb.data(), in.width * 3, nullptr)) {
    setError(error, "png: cannot write " + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

bool readPng(const std::string& path, RgbImage& out, std::string* error) {
  // Cleared first, so any failure leaves an empty image.
  out = RgbImage();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    setError(error, "png: cannot read " + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  if (!sane(int(image.width), int(image.height))) {
    setError(error, "png: " + path + " has an unusable size");
    png_image_free(&image);
    return false;
  }
  // Asking for RGB makes libpng convert from whatever the file stores, compositing alpha onto the
  // black background passed to png_image_finish_read.
  image.format = PNG_FORMAT_RGB;
  // Sized after the format is set, so three bytes per pixel.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, pixels.data(), 0, nullptr)) {
    setError(error, "png: cannot decode " + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgb = std::move(pixels);
  return true;
}

RgbImage toRgb(int width, int height, const uint8_t* pixels, int stride, const gPalette& palette) {
  RgbImage out;
  // Missing pixels or a non-positive size give an empty image.
  if (!pixels || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.rgb.resize(size_t(width) * size_t(height) * 3);
  uint8_t* to = out.rgb.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(stride);
    for (int x = 0; x < width; ++x) {
      gRGB c;
      if (row[x] < palette.colors.size()) c = palette.colors[row[x]];
      // Indices beyond the palette and see-through entries both become the default gRGB.
      if (c.a != 0) c = gRGB();
      *to++ = c.r;
      *to++ = c.g;
      *to++ = c.b;
    }
  }
  return out;
}

ImageDifference compareImages(const RgbImage& a, const RgbImage& b, int channelTolerance) {
  ImageDifference d;
  // On any mismatch the defaults stand: not the same size, every pixel differing, maximum
  // difference 255.
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() ||
      a.rgb.size() != size_t(a.width) * size_t(a.height) * 3)
    return d;
  d.sameSize = true;
  d.maxChannelDifference = 0;
  const size_t n = size_t(a.width) * size_t(a.height);
  // No pixels means nothing differs.
  if (n == 0) {
    d.differingFraction = 0;
    return d;
  }
  size_t differing = 0;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    // A pixel's difference is its worst channel: (10, 20, 30) against (12, 20, 25) gives 5, which
    // counts as differing with tolerance 4.
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgb[i * 3 + c]) - int(b.rgb[i * 3 + c])));
    d.maxChannelDifference = std::max(d.maxChannelDifference, worst);
    if (worst > channelTolerance) ++differing;
  }
  d.differingFraction = double(differing) / double(n);
  return d;
}

}  // namespace emu
