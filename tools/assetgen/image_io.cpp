/*
 * Encodes cairo image surfaces as PNG or JPEG files and decodes such files back into ARGB32
 * surfaces. Both writers flush the surface, then hand a lambda that encodes it row by row to
 * writeAtomically, which owns the temporary file and decides whether the result replaces the
 * target. Pixels are read as native-endian 32-bit words with alpha in the top byte, so the
 * surfaces need a 32-bit format. Reading picks its decoder by file extension, and the caller has
 * to destroy the surface it gets back.
 */
#include "image_io.h"

#include <cstdio>
#include <cstdint>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace assetgen {
namespace {

// Closes the stream when the scope ends. A failed open leaves f null, so users test it before
// handing it to an encoder or decoder.
struct File {
    FILE* f;
    explicit File(const std::filesystem::path& p, const char* mode) : f(std::fopen(p.c_str(), mode)) {}
    ~File() {
        if (f) std::fclose(f);
    }
};

// Writes a picture through a temporary file beside the target and renames it into place, so an
// interrupted run never leaves half a picture under assets/.
template <typename Encode>
bool writeAtomically(const std::filesystem::path& file, Encode encode) {
    // The error_code overloads keep filesystem failures from throwing. A folder that could not be
    // made shows up below as a file that cannot be opened.
    std::error_code ec;
    // a bare file name ("sheet.png") has no folder to make
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    // Appended to the whole name, so "a.png" becomes "a.png.tmp" in the same folder and the rename
    // stays within one directory.
    temp += ".tmp";
    bool ok = false;
    {
        // The inner block closes the file before it is renamed. The explicit fflush turns a late
        // write error, such as a full disk, into ok = false; the destructor ignores what fclose
        // returns.
        File out(temp, "wb");
        ok = out.f && encode(out.f) && std::fflush(out.f) == 0;
    }
    if (ok) std::filesystem::rename(temp, file, ec);
    // A successful rename clears ec, so an earlier folder error does not count here. On failure
    // the partial temporary file is removed and the old target stays as it was.
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// cairo keeps premultiplied native-endian ARGB; PNG wants straight RGBA bytes.
std::vector<uint8_t> rowToRgba(const uint8_t* src, int width) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * 4);
    const auto* px = reinterpret_cast<const uint32_t*>(src);
    for (int x = 0; x < width; ++x) {
        uint32_t v = px[x];
        uint32_t a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
        // Undoes the premultiplication, with a / 2 added to round to nearest: alpha 128 and red 64
        // give (16320 + 64) / 128 = 128. Alpha 255 needs no change and alpha 0 would divide by
        // zero.
        if (a != 0 && a != 255) {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
        }
        if (a == 0) r = g = b = 0;  // keeps fully clear areas uniform, which compresses better
        // The clamp matters only for a pixel whose colour exceeds its alpha: red 200 at alpha 100
        // comes out as 510 and would wrap in a byte.
        out[x * 4 + 0] = static_cast<uint8_t>(r > 255 ? 255 : r);
        out[x * 4 + 1] = static_cast<uint8_t>(g > 255 ? 255 : g);
        out[x * 4 + 2] = static_cast<uint8_t>(b > 255 ? 255 : b);
        out[x * 4 + 3] = static_cast<uint8_t>(a);
    }
    return out;
}

}  // namespace

bool writePng(cairo_surface_t* surface, const std::filesystem::path& file) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    return writeAtomically(file, [&](FILE* out) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back to this point. Both structs are then freed and
        // false makes writeAtomically drop the temporary file.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_init_io(png, out);
        png_set_compression_level(png, 9);
        png_set_filter(png, 0, PNG_ALL_FILTERS);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            // Rows are found by stride, not width * 4, since cairo may pad them. The size_t cast
            // keeps the offset from overflowing int on large pictures.
            auto row = rowToRgba(data + static_cast<size_t>(y) * stride, w);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return true;
    });
}

bool writeJpeg(cairo_surface_t* surface, const std::filesystem::path& file, int quality) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    return writeAtomically(file, [&](FILE* out) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = static_cast<JDIMENSION>(w);
        cinfo.image_height = static_cast<JDIMENSION>(h);
        cinfo.input_components = 3;
        // jpeg_set_defaults derives its settings from the input colour space, so this comes first;
        // quality and coding options come after it or they would be overwritten.
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        cinfo.optimize_coding = TRUE;
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            const auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                // The premultiplied colour is copied as it is, so a translucent pixel comes out
                // darker, as if laid over black.
                row[x * 3 + 0] = static_cast<uint8_t>((px[x] >> 16) & 255);
                row[x * 3 + 1] = static_cast<uint8_t>((px[x] >> 8) & 255);
                row[x * 3 + 2] = static_cast<uint8_t>(px[x] & 255);
            }
            JSAMPROW rp = row.data();
            jpeg_write_scanlines(&cinfo, &rp, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        return true;
    });
}

namespace {

cairo_surface_t* readJpeg(const std::filesystem::path& file) {
    File in(file, "rb");
    if (!in.f) return nullptr;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in.f);
    jpeg_read_header(&cinfo, TRUE);
    // The output colour space must be chosen after the header is read and before decompression
    // starts. The output size below is valid only once it has started.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the target row is taken before the
        // call.
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rp = row.data();
        jpeg_read_scanlines(&cinfo, &rp, 1);
        auto* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            px[x] = 0xff000000u | (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The pixels were written directly into the surface's memory, so cairo must be told before it
    // draws from them.
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

cairo_surface_t* readImage(const std::filesystem::path& file) {
    const auto ext = file.extension().string();
    // The comparison is exact and lower case; every other extension goes to the PNG loader.
    if (ext == ".jpg" || ext == ".jpeg") return readJpeg(file);
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    // cairo returns an error surface rather than null, and that surface still has to be released.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

}  // namespace assetgen
