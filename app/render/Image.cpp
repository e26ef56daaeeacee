/*
 * Saves and loads pictures as tightly packed rows of four-byte pixels through the stb image
 * functions.
 */
#include "app/render/Image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace app {

bool WritePng(const std::string& path, const Image& image) {
    // Widening the width first keeps the product out of int arithmetic; a buffer larger than
    // needed passes.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

Image ReadPng(const std::string& path) {
    Image image;
    int channels = 0;
    // The final 4 forces RGBA whatever the file holds.
    stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) return {};
    image.rgba.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    return image;
}

}  // namespace app
