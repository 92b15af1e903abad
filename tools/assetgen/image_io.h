#pragma once
// Writing and reading the picture files the game ships.
#include <cairo.h>

#include <filesystem>

namespace assetgen {

// Writes an ARGB32 surface as an 8-bit RGBA PNG at the strongest zlib level.
bool writePng(cairo_surface_t* surface, const std::filesystem::path& file);

// Writes the surface as a baseline JPEG (alpha is dropped; draw on an opaque background).
bool writeJpeg(cairo_surface_t* surface, const std::filesystem::path& file, int quality);

// Loads a PNG or a JPEG into a new ARGB32 surface; nullptr when the file cannot be read.
cairo_surface_t* readImage(const std::filesystem::path& file);

}  // namespace assetgen
