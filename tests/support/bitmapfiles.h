#pragma once
// Picture files for the tests: what the program wrote, read back for a look at its pixels, and
// fixtures written for it to read. The program itself reads and writes them through its file
// door.
#include <optional>
#include <string>

#include "ui/draw/Bitmap.h"

namespace tbtest {

// A PNG or BMP file as a bitmap; none when it is missing or not such a file. A PNG with
// transparency is painted over white.
std::optional<ui::Bitmap> LoadPng(const std::string& path);
std::optional<ui::Bitmap> LoadBmp(const std::string& path);

// Writes the bitmap as an uncompressed 24-bit BMP, bottom-up; false when it cannot be written.
bool SaveBmp(const ui::Bitmap& bitmap, const std::string& path);

}  // namespace tbtest
