#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// An 8-bit RGBA picture, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

// Writes a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, const Image& image);
// Reads a PNG (or any picture stb_image knows) as RGBA; an empty image when it cannot.
Image ReadPng(const std::string& path);

}  // namespace app
